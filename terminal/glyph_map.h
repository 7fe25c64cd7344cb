// Received byte -> Unicode code point drawn for it: ASCII as itself, the rest code page 437.
#pragma once

#include <array>
#include <cstdint>

namespace pelmora {

using GlyphTable = std::array<char16_t, 256>;

// The start-up table; `SlashedZero` is applied on top by whoever owns the screen.
GlyphTable DefaultGlyphMap();

constexpr char16_t kSlashedZeroGlyph = u'\u00D8';

}  // namespace pelmora
