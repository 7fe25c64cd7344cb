// The program's settings: gathered for the configuration file and taken from it, the two
// colour menus, and the screen font dialog's record and its result.
#include "app/program.h"
#include "app/screen_settings.h"
#include "settings/colour_modes.h"

namespace pelmora {

Settings Program::CurrentSettings() const {
    Settings s;
    s.SavedPort = Link.SavedPort;
    s.SavedBaud = Link.SavedBaud;
    s.SavedFrame = Link.SavedFrame;
    s.Font = Font;
    GatherScreenSettings(Term.screen, s);
    s.FontColourItem = FontColourItem;
    s.DimItem = DimItem;
    s.BellVolume = Bell.BellVolume.load(std::memory_order_relaxed);
    return s;
}

// Values only: the cell is measured and the glyph settings applied by the caller.
void Program::TakeSettings(const Settings& s) {
    Link.SavedPort = s.SavedPort;
    Link.SavedBaud = s.SavedBaud;
    Link.SavedFrame = s.SavedFrame;
    Font = s.Font;
    ApplyScreenSettings(s, Term.screen);
    FontColourItem = s.FontColourItem;
    DimItem = s.DimItem;
    Bell.BellVolume.store(uint8_t(s.BellVolume), std::memory_order_relaxed);
}

void Program::SetFontColour(int choice) {
    Screen& sc = Term.screen;
    if (ChooseFontColour(choice, {sc.Palette, sc.SwapBW, sc.DefaultFore, sc.Attributes.ForeColour}))
        FontColourItem = choice;
}

void Program::SetDimmableText(int choice) {
    if (ChooseDimMode(choice, Term.screen.DimMode)) DimItem = choice;
}

FontChoice Program::FontChoiceFor(int largestCellW, int largestCellH) const {
    return ChoiceFromSettings(CurrentSettings(), largestCellW, largestCellH);
}

void Program::ApplyFontChoice(const FontChoice& choice) {
    Settings s = CurrentSettings();
    ApplyChoice(choice, s);
    TakeSettings(s);
    Screen& sc = Term.screen;
    sc.SetSlashedZero(sc.SlashedZero);  // either way: the dialog may have cleared it
    view_.StopTimers();
    if (fonts_) {
        const ScreenFont f = fonts_->Open(Font);
        glyphs_ = &f.glyphs;
        textWidth_ = f.textWidth;
        textHeight_ = f.textHeight;
    }
    const CellSize cell = CellFromFont(textWidth_, textHeight_, sc.CellAdjustW, sc.CellAdjustH);
    // New layers; the attributes and the graphics ink stay as they are.
    sc.Init(cell.w, cell.h, glyphs_);
    Term.graphics.Resize(kCols * sc.CellWidth, kRows * sc.CellHeight);
    sc.ApplyGlyphPlacement();
    Status.Image1Width = kCols * sc.CellWidth;
    view_.ResizeToCell();
    view_.StartTimers();
    Term.Reset(ResetKind::ClearAndHome);
    RepaintIfChanged();
}

}  // namespace pelmora
