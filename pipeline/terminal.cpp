#include "pipeline/terminal.h"

#include "pipeline/compose.h"

namespace pelmora {

Terminal::Terminal(Clock& clock, RxRing& rx, SendPath& send, Dialogs* dialogs)
    : screen(dialogs),
      vt(screen, send, clock),
      graphics(0, 0),  // Init sizes it to the cells
      gfx(graphics, send),
      pump(screen, vt, gfx, rx, send, clock),
      clock_(clock) {
    vt.now = &pump.Now;
}

void Terminal::Init(int cellW, int cellH, GlyphRasterizer* rasterizer) {
    screen.Init(cellW, cellH, rasterizer);
    graphics.Resize(kCols * screen.CellWidth, kRows * screen.CellHeight);  // black and hidden
    graphics.ResetInk();
}

// Out of line, so every caller runs the one loop the compiler built around the pipeline.
void Terminal::Feed(const uint8_t* data, size_t n) {
    pump.Now = clock_.NowMs();
    pump.PipeBlock(data, data + n);
}

const Bitmap& Terminal::Compose() {
    screen.Layer().Flush();
    ComposeScreen(screen.Layer(), graphics.Visible ? &graphics.bitmap : nullptr, picture_);
    graphics.Dirty = false;
    return picture_;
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
