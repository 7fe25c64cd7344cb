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
    s += (parity >= 0 && parity <= 2) ? "NOE"[parity] : '?';
    s += "-" + std::to_string(stopBits);
    return s;
}

namespace {

bool ParseInt(std::string_view v, int32_t& out) {
    if (v.empty()) return false;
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
