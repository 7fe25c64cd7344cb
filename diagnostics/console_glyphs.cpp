/*
 * Pictures a trace byte as a single character and encodes such a character as UTF-8 for text
 * output.
 */
#include "diagnostics/console_glyphs.h"

namespace pelmora {

namespace {

// clang-format off
constexpr char16_t kControlPictures[32] = {
    u' ',    u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};
// clang-format on

}  // namespace

char16_t ConsoleGlyph(uint8_t b) {
    if (b < 0x20) return kControlPictures[b];
    if (b < 0x7F) return char16_t(b);
    // Above ASCII just the five box pieces have a picture here; other bytes, 0x80 for example,
    // become a question mark.
    switch (b) {
        case 0x7F: return u'\u2302';
        case 179: return u'\u2502';
        case 191: return u'\u2510';
        case 192: return u'\u2514';
        case 217: return u'\u2518';
        case 218: return u'\u250C';
        default: return u'?';
    }
}

void AppendUtf8(char16_t c, std::string& out) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        // Three bytes reach the end of char16_t, and ConsoleGlyph yields no surrogates: U+2502
        // becomes E2 94 82.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace pelmora
