#include "diagnostics/console_server.h"

namespace pelmora {

namespace {

// Code page 437 single-line box pieces.
constexpr char kTopLeft = char(218), kTopRight = char(191), kBottomLeft = char(192),
               kBottomRight = char(217), kVertical = char(179);
constexpr size_t kInner = 30;

}  // namespace

std::string ServerBanner(std::string_view blockName) {
    const std::string rule(kInner, '-');
    const std::string blank(kInner, ' ');
    // A name longer than the box (after failed attempts) pushes the right edge out.
    const size_t pad = blockName.size() < 26 ? 26 - blockName.size() : 0;
    std::string b = "\r\n";
    b += kTopLeft + rule + kTopRight + "\r\n";
    b += kVertical + blank + kVertical + "\r\n";
    b += kVertical + std::string("    Pelmora Console Server    ") + kVertical + "\r\n";
    b += kVertical + std::string(4, ' ') + std::string(blockName) + std::string(pad, ' ') +
         kVertical + "\r\n";
    b += kVertical + blank + kVertical + "\r\n";
    b += kBottomLeft + rule + kBottomRight + "\r\n";
    b += "\r\n";
    return b;
}

size_t DrainRing(ConsoleRing& ring, ConsoleOutput& out) {
    size_t taken = 0;
    uint8_t b;
    while (ring.Read(b)) {
        ++taken;
        if (b < 0x80)
            out.WriteByte(b);
        else
            out.SetAttribute(b & 0x7F);
    }
    return taken;
}

}  // namespace pelmora
