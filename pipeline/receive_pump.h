// The Timer1 tick: moves received bytes from the RxRing through the interpreters to the
// screen, within a time budget, and places the cursor block.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/byte_filter.h"
#include "core/byte_ring.h"
#include "core/host.h"
#include "core/send_path.h"
#include "graphics/gfx_filter.h"
#include "terminal/screen.h"
#include "terminal/vt_filter.h"

namespace pelmora {

// The tick's work around the pump, done by the program: the fade-in and the status bar before
// the bytes, and showing the cursor block where the pump placed it.
class PumpHooks {
  public:
    virtual ~PumpHooks() = default;
    virtual void StatusWork() {}
    virtual void PlaceCursorBlock(int /*left*/, int /*top*/) {}
};

class ReceivePump {
  public:
    static constexpr int kTimerInterval = 15;   // ms
    static constexpr int kBudget = 30;          // ms of received data per tick
    static constexpr int kIdleThreshold = 100;  // ms without idle before ticks are halved
    static constexpr int kArrivalGapMs = 5;     // between runs for arrivals, at least

    ReceivePump(Screen& screen, VtFilter& vt, GfxFilter& gfx, RxRing& ring, SendPath& send,
                Clock& clock)
        : screen_(screen), vt_(vt), gfx_(gfx), ring_(ring), send_(send), clock_(clock) {}

    void SetHooks(PumpHooks* hooks) { hooks_ = hooks; }

    // One tick of Timer1. False when it was skipped for want of idle time.
    bool Tick();

    // Received bytes have arrived between ticks: the tick's pump, with its budget, and the
    // cursor block, so an echo shows at once. False when left to the ticks: while they are
    // being halved for want of idle time, and within kArrivalGapMs of the last run that took
    // bytes, so a stream is painted in batches instead of a few bytes at a time.
    bool Arrived();

    // A transfer our side gave up: what the remote still sends is the rest of its blocks, not
    // text. Received bytes are dropped until the line has been quiet for quietMs, or until a
    // key is typed.
    void DropLeftovers(uint64_t quietMs) {
        dropSince_ = dropLast_ = clock_.NowMs();
        dropQuietMs_ = quietMs;
        dropping_ = true;
    }
    bool DroppingLeftovers() const { return dropping_; }

    // One received byte through ENQ, VtFilter, GfxFilter and PutChar. Most bytes are plain
    // text that both filters hand on unchanged; they skip the filters' buffers.
    void PipeByte(uint8_t b) {
        // ENQ, ESC and DLE are all below 0x20: text outside any sequence goes straight out.
        if (b >= 0x20 && !vt_.InEscape && gfx_.PassesThrough(b)) {
            screen_.PutChar(b);
            return;
        }
        if (b == 0x05) {
            send_.Answer("\x06");
            return;
        }
        if (vt_.PassesThrough(b)) {
            GraphicsStage(b);
            return;
        }
        if (vt_.Collects(b)) return;
        for (uint8_t v : vt_.Filter(b)) GraphicsStage(v);
    }

    // Bytes already in hand (a capture, a benchmark): PipeByte on each in turn, with runs of
    // text and the parameters of control sequences taken whole.
    void PipeBlock(const uint8_t* p, const uint8_t* end) {
        while (p < end) {
            if (!vt_.InEscape) {
                // Printable text outside any sequence is what PipeByte hands straight to PutChar.
                const uint8_t b = *p;
                if (b >= 0x20 && b < 0x7F && !gfx_.GfxSkipLF && !gfx_.GfxCollecting) {
                    p = screen_.PutPrintable(p, end);
                    continue;
                }
                if (b != 0x1B) {
                    PipeByte(b);
                    ++p;
                    continue;
                }
            }
            const uint8_t* q = vt_.CollectRun(p, end);  // never an ENQ, which comes first
            if (q == p) {
                PipeByte(*p++);
                continue;
            }
            p = q;
            // The byte that stopped the run, unless an ENQ: PipeByte would find the filter
            // in a sequence that does not take it, and hand it to Filter.
            if (p < end && vt_.InEscape && *p != 0x05)
                for (uint8_t v : vt_.Filter(*p++)) GraphicsStage(v);
        }
    }

    bool TickParity = false;
    uint64_t LastIdleTime = 0;
    uint64_t TickStart = 0;
    uint64_t Now = 0;  // the clock as last read, before the byte being processed
    bool OutputPaused = false;
    bool ScrollUpRequest = false;
    uint64_t LastKeyTime = 0;

    int XmodemWatch = 0;  // ms left in the announcement window
    bool XmodemRecvRequest = false;
    bool XmodemSendRequest = false;
    bool XmodemRequest = false;
    std::string_view XmodemTail() const { return {tail_, size_t(tailLen_)}; }

    // Where the cursor block was last put (VTcursor left and top), -1 before the first tick.
    int CursorBlockLeft = -1;
    int CursorBlockTop = -1;

  private:
    void GraphicsStage(uint8_t b) {
        if (gfx_.PassesThrough(b)) {
            screen_.PutChar(b);
            return;
        }
        for (uint8_t g : gfx_.Filter(b)) screen_.PutChar(g);
    }
    void WatchAnnouncement(uint8_t b);
    void WatchOverload();
    void PlaceCursorBlock();
    // The tick's main work: bytes through the pipeline while the budget from start lasts.
    void PumpRing(uint64_t start);
    void Drop();

    Screen& screen_;
    VtFilter& vt_;
    GfxFilter& gfx_;
    RxRing& ring_;
    SendPath& send_;
    Clock& clock_;
    PumpHooks* hooks_ = nullptr;
    uint64_t lastTaken_ = 0;  // when a run last took bytes
    char tail_[32] = {};
    int tailLen_ = 0;
    bool dropping_ = false;
    uint64_t dropSince_ = 0;
    uint64_t dropLast_ = 0;  // when a byte was last dropped
    uint64_t dropQuietMs_ = 0;
};

}  // namespace pelmora
