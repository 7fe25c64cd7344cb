// Message box texts, built line by line: each line is framed by six spaces and ended by a
// CR, at which the box breaks it. A text starts with a CR, and a lone CR is an empty line:
// "\r      lamp test is ON      \r".
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

inline constexpr std::string_view kMessageMargin = "      ";

// Appends "      line      \r".
inline void AppendMessageLine(std::string& m, std::string_view line) {
    m += kMessageMargin;
    m += line;
    m += kMessageMargin;
    m += '\r';
}

// "\r      line      \r", a message of one line.
inline std::string OneLineMessage(std::string_view line) {
    std::string m = "\r";
    AppendMessageLine(m, line);
    return m;
}

}  // namespace pelmora
