/*
 * Converts connection settings to and from two text forms: the mode string with its key=value
 * parts and the five-character frame. Parity is a number in Frame and in the writers, but a letter
 * in the LineSettings that ParseModeString fills. Both parsers write their result only on success.
 */
#include "serial/mode_string.h"

#include <errno.h>

#include <charconv>

namespace pelmora {

std::string ModeString(int32_t baud, int32_t dataBits, int32_t parity, int32_t stopBits) {
    std::string s = "baud=" + std::to_string(baud);
    if (parity == 0) s += " parity=n";
    if (parity == 1) s += " parity=o";
    if (parity == 2) s += " parity=e";
    s += " data=" + std::to_string(dataBits);
    s += " stop=" + std::to_string(stopBits);
    return s;
}

std::string FrameText(int32_t dataBits, int32_t parity, int32_t stopBits) {
    std::string s = std::to_string(dataBits) + "-";
    // An out-of-range parity has no letter in "NOE"; keep the frame text well formed anyway.
    s += (parity >= 0 && parity <= 2) ? kParityLetters[size_t(parity)] : '?';
    s += "-" + std::to_string(stopBits);
    return s;
}

bool ParseFrame(std::string_view f, Frame& out) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The length test must come first, as it keeps the indexing inside the text. Digits are not
    // range-checked: "9-N-0" passes as 9 and 0.
    if (f.size() != 5 || !digit(f[0]) || f[1] != '-' || f[3] != '-' || !digit(f[4])) return false;
    // Capitals only: "7-E-2" gives parity 2, while "8-n-1" is still accepted but gives -1, which
    // ModeString then leaves out.
    const size_t pos = kParityLetters.find(f[2]);
    out.dataBits = f[0] - '0';
    out.parity = pos == std::string_view::npos ? -1 : static_cast<int32_t>(pos);
    out.stopBits = f[4] - '0';
    return true;
}

namespace {

bool ParseInt(std::string_view v, int32_t& out) {
    if (v.empty()) return false;
    // The whole value must be used up, so "8x" is refused, as is a number too large for int32_t.
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && p == v.data() + v.size();
}

}  // namespace

int ParseModeString(std::string_view mode, LineSettings& out) {
    LineSettings s;
    size_t i = 0;
    while (i < mode.size()) {
        if (mode[i] == ' ') {
            ++i;
            continue;
        }
        size_t end = mode.find(' ', i);
        if (end == std::string_view::npos) end = mode.size();
        std::string_view tok = mode.substr(i, end - i);
        // Leaves i on the space or at the end, so the loop always advances. A repeated key
        // overwrites the earlier value.
        i = end;
        size_t eq = tok.find('=');
        if (eq == std::string_view::npos) return EINVAL;
        std::string_view key = tok.substr(0, eq), val = tok.substr(eq + 1);
        if (key == "baud") {
            if (!ParseInt(val, s.baud) || s.baud <= 0) return EINVAL;
        } else if (key == "data") {
            if (!ParseInt(val, s.dataBits) || s.dataBits < 5 || s.dataBits > 8) return EINVAL;
        } else if (key == "stop") {
            if (!ParseInt(val, s.stopBits) || (s.stopBits != 1 && s.stopBits != 2)) return EINVAL;
        } else if (key == "parity") {
            if (val != "n" && val != "o" && val != "e") return EINVAL;
            s.parity = val[0];
        } else {
            return EINVAL;
        }
    }
    if (s.baud <= 0) return EINVAL;
    out = s;
    return 0;
}

}  // namespace pelmora
