/*
 * Joins the screen, the escape interpreter, the graphics layer and the receive pump into one
 * pipeline and turns their state into a picture. Bytes enter through Feed and pass through the
 * pump; Compose then lays the graphics over the text. Compose also records what it showed, and
 * Damage compares against that record without changing it.
 */
#include "pipeline/terminal.h"

#include "pipeline/screen_settings.h"
#include "settings/font_choice.h"

namespace pelmora {

Terminal::Terminal(Clock& clock, RxRing& rx, SendPath& send, Dialogs* dialogs)
    : screen(dialogs),
      vt(screen, send, clock),
      graphics(0, 0),  // Init sizes it to the cells
      gfx(graphics, send),
      pump(screen, vt, gfx, rx, send, clock),
      clock_(clock) {
    // The interpreter reads the time through a pointer into this object's own pump, so a Terminal
    // must stay at one address. Feed refreshes that time once per block.
    vt.now = &pump.Now;
}

void Terminal::Init(int cellW, int cellH, GlyphRasterizer* rasterizer) {
    screen.Init(cellW, cellH, rasterizer);
    graphics.Resize(kCols * screen.CellWidth, kRows * screen.CellHeight);  // black and hidden
    graphics.ResetInk();
}

void Terminal::Configure(const Settings& s, const ScreenFont& font) {
    ApplyScreenSettings(s, screen);
    // At least a pixel each way, whatever the adjustments.
    const CellSize cell =
        CellFromFont(font.textWidth, font.textHeight, s.Tuning.CellAdjustW, s.Tuning.CellAdjustH);
    screen.Init(cell.w, cell.h, &font.glyphs);
    graphics.Resize(kCols * screen.CellWidth, kRows * screen.CellHeight);
    screen.SetSlashedZero(s.Tuning.SlashedZero);
    screen.ApplyGlyphPlacement();
}

// Out of line, so every caller runs the one loop the compiler built around the pipeline.
void Terminal::Feed(const uint8_t* data, size_t n) {
    pump.Now = clock_.NowMs();
    pump.PipeBlock(data, data + n);
}

const Bitmap& Terminal::Compose() {
    RowSet rows = screen.PaintText();
    // Hiding the graphics counts as much as showing them: the old ink has to leave rows whose text
    // never changed.
    if (graphics.Dirty || graphics.Visible != composedGraphics_) rows = kAllRows;
    ComposeScreen(screen.Layer(), graphics.Visible ? &graphics.bitmap : nullptr, picture_, rows);
    graphics.Dirty = false;
    composedGraphics_ = graphics.Visible;
    return picture_;
}

ScreenDamage Terminal::Damage() const {
    const TextLayer& text = screen.Layer();
    // The picture keeps its old size until the next Compose, so a new cell size shows up here as a
    // mismatch.
    const bool resized = picture_.width != text.Width() || picture_.height != text.Height();
    const bool allRows = resized || graphics.Dirty || graphics.Visible != composedGraphics_;
    return {allRows ? kAllRows : screen.PendingRows(), text.Width(), text.CellHeight()};
}

void Terminal::Reset(ResetKind kind) {
    if (kind == ResetKind::Full) {
        graphics.ResetInk();
        vt.MouseMode = 0;
    }
    screen.ResetScreen(kind);
    graphics.ClearAndHide();
}

}  // namespace pelmora
