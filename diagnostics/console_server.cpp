/*
 * Builds the banner and plays the ring's bytes onto a console. DrainRing hands each byte to a
 * TraceReader, which sorts it into line break, attribute or character. The reader keeps a held CR
 * between calls, so a CR LF split over two drains is still one line break.
 */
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
    // The std::string is needed: a char plus a bare literal would be pointer arithmetic.
    b += kVertical + std::string("    Pelmora Console Server    ") + kVertical + "\r\n";
    // Four spaces, a name of 16 digits and 10 spaces of padding fill the 30 columns.
    b += kVertical + std::string(4, ' ') + std::string(blockName) + std::string(pad, ' ') +
         kVertical + "\r\n";
    b += kVertical + blank + kVertical + "\r\n";
    b += kBottomLeft + rule + kBottomRight + "\r\n";
    b += "\r\n";
    return b;
}

void PrintBanner(std::string_view blockName, ConsoleOutput& out) {
    const std::string banner = ServerBanner(blockName);
    for (size_t i = 0; i < banner.size(); ++i) {
        if (banner.compare(i, 2, "\r\n") == 0) {
            out.NewLine();
            ++i;
        } else {
            out.WriteByte(uint8_t(banner[i]));
        }
    }
}

void TraceReader::Put(uint8_t b) {
    // The held CR is settled before the new byte is looked at: CR CR LF gives one CR picture, then
    // a line break.
    if (heldCr_) {
        heldCr_ = false;
        if (b == '\n') {
            out_.NewLine();
            return;
        }
        out_.WriteByte('\r');
    }
    if (b >= 0x80)
        out_.SetAttribute(b & 0x7F);
    else if (b == '\r')
        heldCr_ = true;
    else
        out_.WriteByte(b);
}

void TraceReader::Finish() {
    if (heldCr_) out_.WriteByte('\r');
    heldCr_ = false;
}

size_t DrainRing(ConsoleRing& ring, TraceReader& reader) {
    size_t taken = 0;
    uint8_t b;
    // Ends when the ring is found empty, so bytes written meanwhile are taken too.
    while (ring.Read(b)) {
        ++taken;
        reader.Put(b);
    }
    return taken;
}

}  // namespace pelmora
