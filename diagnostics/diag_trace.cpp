/*
 * Formats received blocks and finished sequences as coloured text for the console ring. A record
 * first checks its mode, if it has one, then makes a Producer, which tries for the busy flag and
 * lends the ring while it lives. When the flag is taken or no block is attached the record is
 * dropped, so tracing does not wait for another thread. Detach and DropUnread do wait, and so
 * never overlap a record.
 */
#include "diagnostics/diag_trace.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <thread>

namespace pelmora {

// Holds the busy flag for one record, so that records from different threads do not mix in a ring
// made for a single writer. Ring() is null when the turn was not obtained, and callers must test
// it.
class DiagTrace::Producer {
  public:
    explicit Producer(DiagTrace& t) : t_(t) {
        if (!t.block_.load(std::memory_order_acquire)) return;
        if (t.busy_.exchange(true, std::memory_order_acquire)) return;
        // Loaded again now that the flag is held: Detach may have cleared the pointer since the
        // first test.
        if (uint8_t* block = t.block_.load(std::memory_order_acquire))
            ring_.emplace(block);
        else
            t.busy_.store(false, std::memory_order_release);
    }
    ~Producer() {
        // An engaged ring means this object owns the flag; one that gave up must not clear
        // another's.
        if (ring_) t_.busy_.store(false, std::memory_order_release);
    }
    ConsoleRing* Ring() { return ring_ ? &*ring_ : nullptr; }

  private:
    DiagTrace& t_;
    std::optional<ConsoleRing> ring_;
};

// Only for the rare callers that must not lose their turn (detaching, dropping unread text);
// a producer holds the flag for one record, a few microseconds.
void DiagTrace::TakeFlagWaiting() {
    while (busy_.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
}

void DiagTrace::Attach(uint8_t* block) {
    block_.store(block, std::memory_order_release);
}

void DiagTrace::Detach() {
    TakeFlagWaiting();
    // Cleared under the flag, so no producer is still writing to the block, and later ones find
    // null.
    block_.store(nullptr, std::memory_order_release);
    busy_.store(false, std::memory_order_release);
}

void DiagTrace::DropUnread() {
    TakeFlagWaiting();
    if (uint8_t* block = block_.load(std::memory_order_acquire)) ConsoleRing(block).DropUnread();
    busy_.store(false, std::memory_order_release);
}

void DiagTrace::ConsoleWrite(std::string_view text) {
    Producer p(*this);
    if (ConsoleRing* ring = p.Ring()) ring->Write(text);
}

namespace {

constexpr int kDumpWidth = 72;

// The view points at the caller's byte itself, so that byte must outlive it.
std::string_view Colour(const uint8_t& c) {
    return {reinterpret_cast<const char*>(&c), 1};
}

// A control byte's token: a name, or its value in hexadecimal.
std::string_view Token(uint8_t b, char (&hex)[7]) {
    switch (b) {
        case 0x07: return "<BEL>";
        case 0x08: return "<BS>";
        case 0x09: return "<TAB>";
        case 0x0A: return "<LF>";
        case 0x0D: return "<CR>";
        case 0x1B: return "<ESC>";
        case 0x7F: return "<DEL>";
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // 0x9C becomes "<0x9C>", six characters. The view refers to the caller's buffer, which must
    // live as long as the token is used.
    hex[0] = '<', hex[1] = '0', hex[2] = 'x', hex[3] = kDigits[b >> 4], hex[4] = kDigits[b & 15],
    hex[5] = '>', hex[6] = 0;
    return {hex, 6};
}

// A sequence's own bytes, which a board chose. The trace breaks its lines with CR LF, so an LF
// never goes in directly after a CR: the line's colour byte goes between the two, and an LF
// that finds no room for it is dropped with it.
void WriteSequenceBytes(ConsoleRing& ring, std::string_view bytes, uint8_t colour) {
    for (char c : bytes) {
        // Asks the ring, not the sequence, for the previous byte: if a byte between CR and LF was
        // dropped, the two would still meet. With the colour between them, TraceReader shows both
        // as pictures.
        if (c == '\n' && ring.LastWritten() == '\r' && !ring.Put(colour)) continue;
        ring.Put(uint8_t(c));
    }
}

const uint8_t kNormal = kTraceNormal;
const uint8_t kHeader = kTraceHeader;
const uint8_t kFail = kTraceFail;

}  // namespace

void DiagTrace::RxDump(const uint8_t* data, size_t n) {
    if (DiagMode.load(std::memory_order_acquire) != kDiagReceived) return;
    Producer p(*this);
    ConsoleRing* ring = p.Ring();
    if (!ring) return;

    const ClockTime t = time_.Now();
    char header[80];
    int len = std::snprintf(header, sizeof header, "%.2d:%.2d:%.2d.%.3dms   %d bytes\r\n", t.hours,
                            t.minutes, t.seconds, t.milliseconds, int(n));
    ring->Write(Colour(kHeader));
    // snprintf returns the length the full text would have had, so it is capped at 79 to keep the
    // view inside the buffer.
    ring->Write({header, size_t(std::min<int>(len, sizeof header - 1))});

    int column = 0;
    uint8_t tokenColour = kTraceTokenA;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = data[i];
        if (b >= 0x20 && b <= 0x7E) {
            if (++column > kDumpWidth) {
                // 0x8F sets attribute 0x0F, bright white on black, before the line ends.
                ring->Write("\x8F\r\n");
                column = 1;
            }
            // A colour byte goes with each printable character, because a token before it may have
            // left its own colour set. Colour bytes take no column.
            const char pair[2] = {char(kNormal), char(b)};
            ring->Write({pair, 2});
            continue;
        }
        char hex[7];
        const std::string_view token = Token(b, hex);
        const int w = int(token.size());
        column += w;
        // A token is never split: at column 70 "<ESC>" would reach 75, so it moves to a new line
        // and the column becomes 5.
        if (column > kDumpWidth) {
            ring->Write("\x8F\r\n");
            column = w;
        }
        ring->Write(Colour(tokenColour));
        ring->Write(token);
        // Flips the blue background bit, so tokens that follow each other can be told apart.
        tokenColour ^= 0x10;
    }
    ring->Write("\x8F\r\n\r\n");
}

void DiagTrace::EscPass(std::string_view seq) {
    if (DiagMode.load(std::memory_order_acquire) != kDiagSequences) return;
    Producer p(*this);
    ConsoleRing* ring = p.Ring();
    if (!ring) return;
    ring->Write(Colour(kNormal));
    ring->Write("PASS: <ESC>");
    // The first byte is left out because "<ESC>" stands for it. An empty sequence starts at 0,
    // since substr throws when the start lies past the end.
    WriteSequenceBytes(*ring, seq.substr(seq.empty() ? 0 : 1), kNormal);
    ring->Write("\r\n");
}

void DiagTrace::EscFail(std::string_view seq) {
    if (DiagMode.load(std::memory_order_acquire) != kDiagSequences) return;
    Producer p(*this);
    ConsoleRing* ring = p.Ring();
    if (!ring) return;
    ring->Write(Colour(kFail));
    ring->Write("FAIL: <ESC>");
    WriteSequenceBytes(*ring, seq.substr(seq.empty() ? 0 : 1), kFail);
    ring->Write("\x8F\r\n");
}

// A command of five bytes shows its middle three. Below two bytes nothing is shown, and the size
// minus two would wrap round.
void DiagTrace::DlePass(std::string_view cmd) {
    if (DiagMode.load(std::memory_order_acquire) != kDiagSequences) return;
    Producer p(*this);
    ConsoleRing* ring = p.Ring();
    if (!ring) return;
    // Without the DLE and without the terminator.
    const std::string_view detail =
        cmd.size() < 2 ? std::string_view() : cmd.substr(1, cmd.size() - 2);
    ring->Write(Colour(kNormal));
    ring->Write("PASS: <DLE>");
    WriteSequenceBytes(*ring, detail, kNormal);
    ring->Write("\r\n");
}

void DiagTrace::DleFail(std::string_view cmd) {
    if (DiagMode.load(std::memory_order_acquire) != kDiagSequences) return;
    Producer p(*this);
    ConsoleRing* ring = p.Ring();
    if (!ring) return;
    // Without the DLE, and without a closing CR.
    std::string_view detail = cmd.substr(cmd.empty() ? 0 : 1);
    // Unlike in DlePass, a last byte other than CR stays visible.
    if (!detail.empty() && detail.back() == '\r') detail.remove_suffix(1);
    ring->Write(Colour(kFail));
    ring->Write("FAIL: <DLE>");
    WriteSequenceBytes(*ring, detail, kFail);
    ring->Write("\x8F\r\n");
}

}  // namespace pelmora
