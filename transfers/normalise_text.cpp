#include "transfers/normalise_text.h"

#include <cstdint>

namespace pelmora {

namespace {

constexpr char kTab = 0x09;
constexpr char kLf = 0x0A;
constexpr char kCr = 0x0D;
constexpr char kSub = 0x1A;

bool Kept(uint8_t b, bool allowSub) {
    return b >= 32 || b == kTab || b == kCr || (allowSub && b == kSub);
}

}  // namespace

void NormaliseText(std::string& text, bool allowSub, bool fill128) {
    // Bit 7 goes first, so a byte such as 0x8A counts as an LF in the steps below.
    for (char& c : text) c = char(uint8_t(c) & 0x7F);

    // An LF right after a CR goes, and so does every LF after it (dropping one makes the next
    // a CR LF pair again); any other LF is a line end of its own.
    std::string out;
    out.reserve(text.size() + 1);
    bool afterCr = false;
    for (char c : text) {
        if (c == kLf && afterCr) continue;
        out += c == kLf ? kCr : c;
        afterCr = c == kCr;
    }

    // Control bytes other than TAB and CR (and SUB when allowed) go; DEL stays.
    std::string kept;
    kept.reserve(out.size() + 1);
    for (char c : out)
        if (Kept(uint8_t(c), allowSub)) kept += c;

    // Trailing spaces of every line: a space is dropped when only spaces lie between it and
    // the next CR.
    std::string lines;
    lines.reserve(kept.size() + 1);
    for (char c : kept) {
        if (c == kCr)
            while (!lines.empty() && lines.back() == ' ') lines.pop_back();
        lines += c;
    }

    while (!lines.empty() && lines.back() == ' ') lines.pop_back();
    while (!lines.empty() && lines.back() == kCr) lines.pop_back();
    if (!lines.empty() && lines.back() != kCr && lines.back() != kSub) lines += kCr;

    if (fill128)
        while (lines.size() % 128 != 0) lines += '\0';
    text = std::move(lines);
}

}  // namespace pelmora
