#include "diagnostics/trace_ansi.h"

#include "diagnostics/console_glyphs.h"

namespace pelmora {

namespace {

// Console colour bits are blue, green, red from the low bit; ANSI's are red, green, blue.
int AnsiIndex(int bgr) {
    return ((bgr & 1) << 2) | (bgr & 2) | ((bgr & 4) >> 2);
}

}  // namespace

std::string AnsiColour(uint8_t attribute) {
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x07;
    const int fgCode = ((fg & 8) ? 90 : 30) + AnsiIndex(fg & 7);
    const int bgCode = 40 + AnsiIndex(bg);
    return "\x1b[" + std::to_string(fgCode) + ";" + std::to_string(bgCode) + "m";
}

void TraceToAnsi(std::string_view trace, std::string& out) {
    for (char c : trace) {
        const uint8_t b = uint8_t(c);
        if (b >= 0x80)
            out += AnsiColour(b & 0x7F);
        else if (b == '\r' || b == '\n' || b == '\t' || (b >= 0x20 && b < 0x7F))
            out += c;
        else
            AppendUtf8(ConsoleGlyph(b), out);
    }
}

}  // namespace pelmora
