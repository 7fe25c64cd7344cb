// Any byte stream through the graphics interpreter: no crash, no hang, bounded output.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "graphics/gfx_filter.h"

namespace {
// The only answer is the size report, "W, H" and CR: never empty, always under 32 bytes.
struct FuzzSend final : pelmora::SendPath {
    pelmora::LinkStateValue LinkState() const override { return pelmora::kConnected; }
    uint32_t PastePos() const override { return 0; }
    bool SendString(std::string_view s) override {
        if (s.empty() || s.size() >= kBound) __builtin_trap();
        return true;
    }
    static constexpr size_t kBound = 32;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pelmora::GraphicsLayer layer(160, 96);
    FuzzSend send;
    pelmora::GfxFilter filter(layer, send);
    for (size_t i = 0; i < size; ++i) {
        pelmora::Bytes out = filter.Filter(data[i]);
        if (out.size() > 251 || filter.GfxLength > 250) std::abort();
    }
    return 0;
}
