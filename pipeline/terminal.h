// The terminal's screen side, composed: screen, interpreters and receive pump over one
// received-byte ring and one answer path. The window, the replay tool and the tests each
// build their own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bitmap.h"
#include "core/byte_filter.h"
#include "core/byte_ring.h"
#include "core/host.h"
#include "core/send_path.h"
#include "graphics/gfx_filter.h"
#include "graphics/graphics_layer.h"
#include "pipeline/compose.h"
#include "pipeline/receive_pump.h"
#include "settings/settings.h"
#include "terminal/screen.h"
#include "terminal/vt_filter.h"

namespace pelmora {

// The screen font: its glyphs, and the size of "#" in it that the cell is measured from.
struct ScreenFont {
    GlyphRasterizer& glyphs;
    int textWidth = 0;
    int textHeight = 0;
};

class Terminal final {
  public:
    Terminal(Clock& clock, RxRing& rx, SendPath& send, Dialogs* dialogs = nullptr);

    // Start-up state at the given cell size, drawing glyphs with the rasterizer.
    void Init(int cellW, int cellH, GlyphRasterizer* rasterizer);
    // The settings that shape the screen, in the given font: colours and modes, the cell
    // measured from the font with its adjustments, the slashed zero and the glyph placement.
    // The layers are made anew (text cleared, graphics black and hidden, cursor home); the
    // attributes and the graphics ink stay. Start-up, a font change and the replay tool all
    // come here.
    void Configure(const Settings& s, const ScreenFont& font);
    // The terminal's part of a reset: screen, escape interpreter and graphics. A full reset
    // also brings back the attributes, modes, scrolling region, mouse reporting and the
    // graphics ink; both kinds clear text and graphics and home the cursor. What lies beyond
    // the terminal (the log, the link, the paste) is the caller's.
    void Reset(ResetKind kind);

    // Received bytes straight through the pipeline, as the pump does for each ring byte.
    void Feed(const uint8_t* data, size_t n);

    // The picture of the character area: paints the text layer and lays graphics over text, in
    // the rows that changed since the last picture.
    const Bitmap& Compose();
    // The rows the next Compose may change: written or moved text rows; every row when the
    // graphics changed.
    ScreenDamage Damage() const;
    // Text or graphics changed since the last picture.
    bool NeedsRepaint() const { return !Damage().Empty(); }

    Screen screen;
    VtFilter vt;
    GraphicsLayer graphics;
    GfxFilter gfx;
    ReceivePump pump;

  private:
    Clock& clock_;
    Bitmap picture_;
    bool composedGraphics_ = false;  // the graphics layer was shown in the picture
};

}  // namespace pelmora
