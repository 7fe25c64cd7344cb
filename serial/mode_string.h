// The mode string and frame text of a connection, and parsing the one into line settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "serial/port_io.h"

namespace pelmora {

// "baud=38400 parity=n data=8 stop=1"; parity 0 none, 1 odd, 2 even, anything else omitted.
std::string ModeString(int32_t baud, int32_t dataBits, int32_t parity, int32_t stopBits);

inline constexpr std::string_view kDefaultFrame = "8-N-1";
inline constexpr std::string_view kParityLetters = "NOE";  // parity 0, 1 and 2

// "8-N-1": the parity letter is the character at position parity of "NOE".
std::string FrameText(int32_t dataBits, int32_t parity, int32_t stopBits);

// The numbers a frame text stands for.
struct Frame {
    int32_t dataBits = 8;
    int32_t parity = 0;  // the letter's position in "NOE"; -1 for any other letter
    int32_t stopBits = 1;
};

// Takes a frame text apart: a digit, "-", a parity letter, "-", a digit. False, and out
// untouched, for any other shape; a text from a damaged configuration must not be read past
// its end.
bool ParseFrame(std::string_view text, Frame& out);
inline bool WellFormedFrame(std::string_view text) {
    Frame unused;
    return ParseFrame(text, unused);
}

// BuildCommDCB: 0 and the settings, or EINVAL for a string the line cannot take.
int ParseModeString(std::string_view mode, LineSettings& out);

}  // namespace pelmora
