// The trace text for an ANSI terminal (or less -R): each colour byte becomes the matching
// colour sequence. Line breaks and tabs pass; other control bytes show as the console's
// pictures of them, so nothing in the trace can drive the terminal that shows it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora {

// Console attribute (bits 0-3 foreground blue, green, red, intensity; 4-6 background) to SGR.
std::string AnsiColour(uint8_t attribute);

void TraceToAnsi(std::string_view trace, std::string& out);

}  // namespace pelmora
