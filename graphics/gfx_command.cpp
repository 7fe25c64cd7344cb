/*
 * Turns the bytes of one graphics command into a table entry and up to six 32-bit integers.
 * ParseGfxCommand rewrites the buffer as words parted by single TABs, looks the first up in
 * kGfxCommands and passes the others to ParseGfxNumber, as many as the entry's count. Nothing is
 * drawn here and no state is kept between calls. Whoever runs the entry must test run for null
 * first, since the size query has none.
 */
#include "graphics/gfx_command.h"

#include <algorithm>
#include <limits>

namespace pelmora {

using P = const int32_t*;
// clang-format off
const std::array<GfxCommandInfo, 10> kGfxCommands = {{
    {"CLEAR",  'C', 4, [](GraphicsLayer& g, P p) { g.GfxClear(p[0], p[1], p[2], p[3]); }},
    {"INK",    'I', 4, [](GraphicsLayer& g, P p) { g.GfxInk(p[0], p[1], p[2], p[3]); }},
    {"LINE",   'L', 4, [](GraphicsLayer& g, P p) { g.GfxLine(p[0], p[1], p[2], p[3]); }},
    {"PLOT",   'P', 2, [](GraphicsLayer& g, P p) { g.GfxPlot(p[0], p[1]); }},
    {"ARC",    'A', 6, [](GraphicsLayer& g, P p) {
                           // The parser has already cut these two to whole numbers, so 45.9
                           // arrives as 45.0f.
                           g.GfxArc(p[0], p[1], p[2], p[3], float(p[4]), float(p[5])); }},
    {"FILL",   'F', 2, [](GraphicsLayer& g, P p) { g.GfxFill(p[0], p[1]); }},
    {"MOVETO", 'M', 2, [](GraphicsLayer& g, P p) { g.GfxMoveTo(p[0], p[1]); }},
    {"DRAWTO", 'D', 2, [](GraphicsLayer& g, P p) { g.GfxDrawTo(p[0], p[1]); }},
    {"SCROLL", 'S', 6, [](GraphicsLayer& g, P p) {
                           // Six is also the size of GfxCommand::params, which ParseGfxCommand
                           // fills by count without a bounds check.
                           g.GfxScroll(p[0], p[1], p[2], p[3], p[4], p[5]); }},
    {"",       '?', 0, nullptr},
}};
// clang-format on

namespace {
constexpr char kTab = '\t';

const GfxCommandInfo* ByLetter(char letter) {
    for (const auto& c : kGfxCommands)
        if (c.letter == letter) return &c;
    return nullptr;
}

const GfxCommandInfo* ByName(std::string_view name) {
    if (name.size() == 1) return ByLetter(name[0]);
    // An empty name, left when the text starts with a sign, must not match the size query's entry.
    for (const auto& c : kGfxCommands)
        if (!c.name.empty() && c.name == name) return &c;
    return nullptr;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

// Works on the decimal digits as text, without floating point; value is written only on success.
bool ParseGfxNumber(std::string_view t, int32_t& value) {
    size_t i = 0;
    const size_t n = t.size();
    bool neg = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    const size_t intStart = i;
    while (i < n && IsDigit(t[i])) ++i;
    const std::string_view intDigits = t.substr(intStart, i - intStart);
    std::string_view fracDigits;
    if (i < n && t[i] == '.') {
        const size_t fracStart = ++i;
        while (i < n && IsDigit(t[i])) ++i;
        fracDigits = t.substr(fracStart, i - fracStart);
    }
    if (intDigits.empty() && fracDigits.empty()) return false;
    int64_t exp = 0;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool expNeg = false;
        if (i < n && (t[i] == '+' || t[i] == '-')) expNeg = t[i++] == '-';
        if (i == n || !IsDigit(t[i])) return false;
        // The cap keeps exp below 10^10 however many digits follow, while the scan still reaches
        // the end.
        for (; i < n && IsDigit(t[i]); ++i)
            if (exp < 1000000000) exp = exp * 10 + (t[i] - '0');
        if (expNeg) exp = -exp;
    }
    if (i != n) return false;

    // The integer part: the first `point` digits of int and fraction digits read as one.
    int64_t point = int64_t(intDigits.size()) + exp;
    // "0.05e3" starts with point 4; its two leading zeros bring that to 2, and the digit 5 is
    // padded to 50.
    char digits[256];
    size_t count = 0;
    for (std::string_view part : {intDigits, fracDigits})
        for (char c : part) {
            if (count == 0 && c == '0') {
                --point;  // leading zeros move the point, not the value
                continue;
            }
            // Digits beyond the array can be dropped, as at most the first ten are read below.
            if (count < sizeof digits) digits[count++] = c;
        }
    constexpr uint64_t kLimit = uint64_t(std::numeric_limits<int32_t>::max()) + 1;
    uint64_t mag = 0;
    // Tested first because "0e99" leaves point at 99 and would otherwise saturate.
    if (count == 0) {
        mag = 0;
    } else if (point > 10) {
        mag = kLimit;  // at least 10^10
    } else {
        for (int64_t k = 0; k < point; ++k)
            mag = mag * 10 + (size_t(k) < count ? uint64_t(digits[k] - '0') : 0);
    }
    // The negative side reaches one further, to -2147483648.
    const int64_t v = neg ? -int64_t(std::min(mag, kLimit)) : int64_t(std::min(mag, kLimit - 1));
    value = int32_t(v);
    return true;
}

// Separators (control bytes, space, "," and ";") become single TABs between words; the name
// ends at the first TAB or sign, and a sign stays with the first parameter.
bool ParseGfxCommand(std::span<const uint8_t> buffer, GfxCommand& cmd) {
    char body[256];
    size_t len = 0;
    bool afterTab = true;  // drops leading TABs
    for (uint8_t b : buffer) {
        if (len >= sizeof body) return false;
        // DLE and CR count as separators too. A run gives one TAB, so "5,,3" is two parameters.
        if (b < 0x21 || b == ',' || b == ';') {
            if (!afterTab) body[len++] = kTab;
            afterTab = true;
        } else {
            body[len++] = char(b);
            afterTab = false;
        }
    }
    if (len > 0 && body[len - 1] == kTab) --len;
    if (len == 0) return false;
    std::string_view text(body, len);

    std::string_view name = text, rest;
    const size_t tab = text.find(kTab);
    // Without a TAB the whole text is the name, so only the size query can succeed.
    if (tab != text.npos) {
        // An absent sign gives npos, the largest value, and never wins. "L-10,20,30,40" yields the
        // name "L", but "L10,20,30,40" the unknown "L10".
        const size_t end = std::min({tab, text.find('-'), text.find('+')});
        // Changes body in place, which text and name view.
        for (size_t k = 0; k < end; ++k)
            if (body[k] >= 'a' && body[k] <= 'z') body[k] = char(body[k] - 'a' + 'A');
        name = text.substr(0, end);
        rest = text.substr(end == tab ? tab + 1 : end);
    }
    // On a later failure cmd keeps this entry and the parameters read so far.
    cmd.info = ByName(name);
    if (!cmd.info) return false;

    const int count = cmd.info->count;
    if (count == 0) return rest.empty();
    for (int k = 0; k < count; ++k) {
        std::string_view piece = rest;
        const size_t t = rest.find(kTab);
        if (t != rest.npos) {
            if (k == count - 1) return false;  // too many
            piece = rest.substr(0, t);
            rest = rest.substr(t + 1);
        } else {
            rest = {};
        }
        if (!ParseGfxNumber(piece, cmd.params[k])) return false;  // too few, or not a number
    }
    return true;
}

}  // namespace pelmora
