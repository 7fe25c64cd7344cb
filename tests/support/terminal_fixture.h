// A terminal on a fake clock with a recorded answer path and block glyphs.
#pragma once

#include <memory>
#include <string>

#include "core/host.h"
#include "pipeline/terminal.h"
#include "support/fake_clock.h"
#include "support/recording_dialogs.h"
#include "support/recording_send.h"

namespace pelmora::test {

struct TerminalFixture {
    static constexpr int kCellW = 8;
    static constexpr int kCellH = 16;

    TerminalFixture() {
        term.Init(kCellW, kCellH, &glyphs);
        term.pump.LastIdleTime = clock.NowMs();
    }
    void Feed(std::string_view bytes) {
        term.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // Through the ring and one pump tick, as the window receives.
    void Receive(std::string_view bytes) {
        for (char c : bytes) rx->Push(uint8_t(c));
        term.pump.LastIdleTime = clock.NowMs();
        term.pump.Tick();
    }
    std::string Row(int r) const { return std::string(term.screen.TextRow(r)); }
    std::string RowTrimmed(int r) const {
        std::string s = Row(r);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    Pixel PixelOfCell(int col, int row, int dx, int dy) {
        term.screen.PaintText();
        return term.screen.Layer().PixelAt((col - 1) * kCellW + dx, (row - 1) * kCellH + dy);
    }
    // A pixel inside the block glyph, and one on the cell's edge (ground only).
    Pixel TextPixel(int col, int row) { return PixelOfCell(col, row, 3, 5); }
    Pixel GroundPixel(int col, int row) { return PixelOfCell(col, row, 0, 0); }

    FakeClock clock;
    std::unique_ptr<RxRing> rx = std::make_unique<RxRing>();
    RecordingSend send;
    RecordingDialogs dialogs;
    BlockGlyphRasterizer glyphs;
    Terminal term{clock, *rx, send, &dialogs};
};

}  // namespace pelmora::test
