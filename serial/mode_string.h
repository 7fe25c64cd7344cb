// The mode string and frame text of a connection, and parsing the one into line settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "serial/port_io.h"

namespace pelmora {

// "baud=38400 parity=n data=8 stop=1"; parity 0 none, 1 odd, 2 even, anything else omitted.
std::string ModeString(int32_t baud, int32_t dataBits, int32_t parity, int32_t stopBits);

// "8-N-1": the parity letter is the character at position parity of "NOE".
std::string FrameText(int32_t dataBits, int32_t parity, int32_t stopBits);

// BuildCommDCB: 0 and the settings, or EINVAL for a string the line cannot take.
int ParseModeString(std::string_view mode, LineSettings& out);

}  // namespace pelmora
