#include "diagnostics/trace_ansi.h"

#include <utility>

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

// Colour bytes that change nothing, or are followed by another before any text, write nothing.
void AnsiTrace::Colour() {
    if (wanted_ == shown_) return;
    text_ += AnsiColour(uint8_t(wanted_));
    shown_ = wanted_;
}

void AnsiTrace::WriteByte(uint8_t b) {
    Colour();
    if (b >= 0x20 && b < 0x7F)
        text_ += char(b);
    else
        AppendUtf8(ConsoleGlyph(b), text_);
}

void AnsiTrace::NewLine() {
    Colour();
    text_ += "\r\n";
}

void AnsiTrace::Finish() {
    reader_.Finish();
    if (shown_ >= 0) text_ += "\x1b[0m";
    shown_ = wanted_ = -1;
}

std::string TraceToAnsi(std::string_view trace) {
    AnsiTrace ansi;
    ansi.Reader().Put(trace);
    ansi.Finish();
    return std::move(ansi.Text());
}

}  // namespace pelmora
