/*
 * Hands received bytes back one at a time until a DLE opens a command, then holds them until a CR
 * or the length limit ends it. A command that parses is executed and leaves no text; any other
 * comes back whole through result_. The returned view points into out_, so use it before the next
 * Filter call.
 */
#include "graphics/gfx_filter.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace pelmora {

Bytes GfxFilter::Filter(uint8_t b) {
    if (GfxSkipLF) {
        GfxSkipLF = false;
        if (b == kLF) return {};
    }
    if (b == kDLE) GfxCollecting = true;
    if (!GfxCollecting) {
        out_[0] = b;
        return {out_, 1};
    }
    result_ = {};
    GfxBuffer[GfxLength++] = b;
    // At most 251 bytes are ever stored, so GfxBuffer cannot overrun.
    if (GfxLength > kMaxCommand) {  // even a CR here is one byte too many
        DleFail(b);
        return result_;
    }
    if (b != kCR) return result_;
    GfxCommand cmd;
    if (!ParseGfxCommand({GfxBuffer, size_t(GfxLength)}, cmd)) {
        DleFail(b);
        return result_;
    }
    Execute(cmd);
    layer_.Visible = true;
    layer_.Dirty = true;
    DlePass();
    GfxSkipLF = true;
    return result_;
}

void GfxFilter::Execute(const GfxCommand& cmd) {
    if (cmd.info->run) {
        cmd.info->run(layer_, cmd.params);
        return;
    }
    // The size query: "640, 384" and CR with 8 x 16 cells.
    char text[32];
    // Two numbers of up to 12 characters, the separator and CR take 27 of the 32.
    char* end = std::to_chars(text, text + 12, layer_.GfxWidth()).ptr;
    *end++ = ',';
    *end++ = ' ';
    end = std::to_chars(end, end + 12, layer_.GfxHeight()).ptr;
    *end++ = '\r';
    send_.Answer({text, size_t(end - text)});
}

void GfxFilter::DlePass() {
    if (trace) trace->DlePass({reinterpret_cast<const char*>(GfxBuffer), size_t(GfxLength)});
    GfxLength = 0;
    GfxCollecting = false;
}

void GfxFilter::DleFail(uint8_t b) {
    if (trace) trace->DleFail({reinterpret_cast<const char*>(GfxBuffer), size_t(GfxLength)});
    std::memcpy(out_, GfxBuffer, size_t(GfxLength));
    result_ = {out_, size_t(GfxLength)};
    GfxLength = 0;
    GfxCollecting = false;
    // An overflow can end on any byte.
    if (b == kCR) GfxSkipLF = true;
}

}  // namespace pelmora
