/*
 * Moves received bytes from the ring to the screen in runs limited by time. Tick does the periodic
 * work and then a run; Arrived starts a run between ticks through the same PumpRing. Bytes stay in
 * the ring while a transfer request is pending. In a run each byte goes through PipeByte and,
 * while the announcement window is open, through WatchAnnouncement, which can raise such a
 * request.
 */
#include "pipeline/receive_pump.h"

#include <algorithm>
#include <cstring>

namespace pelmora {

bool ReceivePump::Tick() {
    TickParity = !TickParity;
    if (clock_.NowMs() - LastIdleTime > uint64_t(kIdleThreshold) && TickParity) return false;
    TickStart = clock_.NowMs();

    if (hooks_) hooks_->StatusWork();
    WatchOverload();

    if (XmodemWatch != 0) {
        // Counted in ticks that run, not by the clock: a window of 1000 takes 67 of them, and
        // skipped ticks make it last longer.
        XmodemWatch = std::max(XmodemWatch - kTimerInterval, 0);
        if (XmodemWatch == 0) tailLen_ = 0;
    }

    if (ScrollUpRequest) {
        if (screen_.CursorRow > 1) {
            screen_.ScrollArea(1, 1, kCols, kRows, +1);
            --screen_.CursorRow;
            screen_.CursorMoved = true;
        }
        // One line is scrolled per tick, until the cursor reaches row 1 or a second has passed
        // since the last key.
        ScrollUpRequest = screen_.CursorRow > 1 && clock_.NowMs() - LastKeyTime < 1000;
    }

    PumpRing(TickStart);
    PlaceCursorBlock();
    return true;
}

bool ReceivePump::Arrived() {
    const uint64_t start = clock_.NowMs();
    if (ElapsedMs(start, LastIdleTime) > uint64_t(kIdleThreshold)) return false;
    if (ElapsedMs(start, lastTaken_) < uint64_t(kArrivalGapMs)) return false;
    PumpRing(start);
    PlaceCursorBlock();
    return true;
}

void ReceivePump::PumpRing(uint64_t start) {
    if (XmodemRecvRequest || XmodemSendRequest) return;
    if (dropping_) Drop();
    if (OutputPaused) return;
    uint8_t b;
    bool took = false;
    // The budget is tested before Pop, so no byte is taken from the ring and then lost when the
    // time is up.
    while ((Now = clock_.NowMs()) - start < uint64_t(kBudget) && ring_.Pop(b)) {
        took = true;
        PipeByte(b);
        if (XmodemWatch != 0) {
            WatchAnnouncement(b);
            // What follows the announcement belongs to the transfer, so it must stay in the ring.
            if (XmodemRequest) break;
        }
    }
    if (took) lastTaken_ = Now;
}

void ReceivePump::Drop() {
    const uint64_t now = clock_.NowMs();
    // A typed key means the user expects the remote's answer on the screen.
    if (LastKeyTime > dropSince_) {
        dropping_ = false;
        return;
    }
    uint8_t b;
    while (ring_.Pop(b)) dropLast_ = now;
    // The quiet time counts from the last call that dropped a byte, so any further byte starts it
    // anew.
    if (now - dropLast_ >= dropQuietMs_) dropping_ = false;
}

void ReceivePump::WatchAnnouncement(uint8_t b) {
    if (!(b == 0x0A || b == 0x0D || (b >= 0x20 && b <= 0x7E))) return;
    // The tail holds at most 31 characters: when full, the oldest makes room for the new one.
    // Letters are stored in upper case, so the announcement matches in either case.
    if (tailLen_ > 30) {
        std::memmove(tail_, tail_ + 1, size_t(tailLen_ - 1));
        --tailLen_;
    }
    tail_[tailLen_++] = char(b >= 'a' && b <= 'z' ? b - 32 : b);
    std::string_view tail = XmodemTail();
    if (tail.find("XMODEM RECEIVE\r\n") != std::string_view::npos) XmodemRecvRequest = true;
    if (tail.find("XMODEM SEND\r\n") != std::string_view::npos) XmodemSendRequest = true;
    XmodemRequest = XmodemRecvRequest || XmodemSendRequest;
    if (XmodemRequest) tailLen_ = 0;
}

// A ring nearly full stops the cell painting until it has drained below 95 %: the text goes on
// being stored, so the screen catches up at the next repaint.
void ReceivePump::WatchOverload() {
    // The division rounds down, so the overload starts at 99. From 95 to 98 the flag keeps its
    // value, which stops it from flipping around a single limit.
    const int64_t pct = int64_t(ring_.Count()) * 100 / RxRing::kSize;
    if (pct > 98) screen_.RxOverload = true;
    if (pct < 95) screen_.RxOverload = false;
}

void ReceivePump::PlaceCursorBlock() {
    int top = (std::clamp(screen_.CursorRow, 1, kRows) - 1) * screen_.CellHeight;
    int left = (std::clamp(screen_.CursorCol, 1, kCols) - 1) * screen_.CellWidth;
    // The hook is called only when the block moves. Cells count from 1 and pixels from 0: column 5
    // with 10-pixel cells gives left 40.
    if (top == CursorBlockTop && left == CursorBlockLeft) return;
    CursorBlockTop = top;
    CursorBlockLeft = left;
    if (hooks_) hooks_->PlaceCursorBlock(left, top);
}

}  // namespace pelmora
