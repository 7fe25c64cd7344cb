// The graphics command interpreter: collects DLE ... CR commands from the received bytes, draws
// the ones that parse on the graphics layer, and hands back the bytes of the others as text.
#pragma once

#include <cstdint>

#include "core/byte_filter.h"
#include "core/send_path.h"
#include "core/trace_sink.h"
#include "graphics/gfx_command.h"
#include "graphics/graphics_layer.h"

namespace pelmora {

class GfxFilter final {
  public:
    static constexpr uint8_t kDLE = 0x10, kCR = 0x0D, kLF = 0x0A;
    static constexpr int kMaxCommand = 250;  // bytes, DLE and CR included

    GfxFilter(GraphicsLayer& layer, SendPath& send) : layer_(layer), send_(send) {}

    Bytes Filter(uint8_t b);
    // True when Filter(b) would hand b straight back.
    bool PassesThrough(uint8_t b) const { return !GfxSkipLF && !GfxCollecting && b != kDLE; }

    // End of a command: carried out, or rejected and returned as text. The trace sink gets the
    // whole buffer, DLE first and terminator last.
    void DlePass();
    void DleFail(uint8_t b);

    bool GfxCollecting = false;
    uint8_t GfxBuffer[255] = {};
    int GfxLength = 0;
    bool GfxSkipLF = false;      // drop an LF that directly follows a command
    TraceSink* trace = nullptr;  // set while diagnostics trace commands

  private:
    void Execute(const GfxCommand& cmd);

    GraphicsLayer& layer_;
    SendPath& send_;
    Bytes result_;
    uint8_t out_[256] = {};
};

}  // namespace pelmora
