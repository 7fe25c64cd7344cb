// The program's settings: gathered for the configuration file and taken from it, the two
// colour menus, and the screen font dialog's record and its result.
#include "app/program.h"
#include "pipeline/screen_settings.h"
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

// Values only: the terminal's Configure measures the cell and applies the glyph settings.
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
    Hurry();
    Screen& sc = Term.screen;
    if (ChooseFontColour(choice, {sc.Palette, sc.SwapBW, sc.DefaultFore, sc.Attributes.ForeColour}))
        FontColourItem = choice;
}

void Program::SetDimmableText(int choice) {
    Hurry();
    if (ChooseDimMode(choice, Term.screen.DimMode)) DimItem = choice;
}

FontChoice Program::FontChoiceFor(int largestCellW, int largestCellH) const {
    return ChoiceFromSettings(CurrentSettings(), largestCellW, largestCellH);
}

void Program::ApplyFontChoice(const FontChoice& choice) {
    Settings s = CurrentSettings();
    ApplyChoice(choice, s);
    TakeSettings(s);
    view_.StopTimers();
    // New layers; the attributes and the graphics ink stay as they are.
    Term.Configure(s, OpenFont());
    Status.Image1Width = kCols * Term.screen.CellWidth;
    view_.ResizeToCell();
    view_.StartTimers();
    timer1Ms_ = kTimer1Interval;
    Term.Reset(ResetKind::ClearAndHome);
    RepaintIfChanged();
}

}  // namespace pelmora
