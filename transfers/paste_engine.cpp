#include "transfers/paste_engine.h"

#include "core/send_path.h"
#include "transfers/normalise_text.h"

namespace pelmora {

namespace {
constexpr std::memory_order acq = std::memory_order_acquire;
constexpr std::memory_order rel = std::memory_order_release;
constexpr char kCr = 0x0D;
}  // namespace

bool PasteEngine::Start(std::string text) {
    if (PastePos != 0) return false;
    NormaliseText(text, true, false);
    if (text.empty()) return false;
    PasteBuffer = std::move(text);
    PasteLen = int32_t(PasteBuffer.size());
    PastePos = 1;
    return true;
}

void PasteEngine::Cancel() {
    PastePos = 0;
    PasteLen = 0;
    PasteBuffer.clear();
}

void PasteEngine::Step() {
    if (PastePos == 0 && Timer3Interval != kIdleInterval) Timer3Interval = kIdleInterval;
    const uint64_t now = clock_.NowMs();
    if (PastePos == 1) {
        Timer3Interval = kPasteInterval;
        PasteStartTime = now;
        PasteLastTime = now;
        link_.LastEscTime.store(now, rel);
        PasteAfterCR = false;
        link_.EchoLinesPending.store(0, rel);
        echoLeft_ = 0;
        lfEchoed_ = false;
    }
    const int32_t state = link_.LinkState.load(acq);
    // Ends on the tick after the last byte went out, or as soon as the link is lost.
    if ((PastePos != 0 && state == kOffline) || PastePos > PasteLen) Cancel();
    if (PastePos == 0 || state != kConnected) return;
    // The serial thread counted an LF down: this board echoes its lines.
    if (link_.EchoLinesPending.load(acq) < echoLeft_) lfEchoed_ = true;

    if (ElapsedMs(now, link_.LastEscTime.load(acq)) > kBlockAfterEscMs)
        BlockPhase(now);
    else
        PacedPhase(now);
}

void PasteEngine::BlockPhase(uint64_t now) {
    int32_t pending = link_.EchoLinesPending.load(acq);
    if (pending >= 1) {
        // A board that echoes is waited for; with one that never has, an echo that has not
        // come within 180 ms of silence is no longer awaited.
        const bool giveUp = lfEchoed_ ? ElapsedMs(now, lineSentTime_) > kEchoWaitMs
                                      : ElapsedMs(now, link_.LastRxTime.load(acq)) > kEchoGiveUpMs;
        if (!giveUp) {
            echoLeft_ = pending;
            return;
        }
        link_.EchoLinesPending.store(0, rel);
        pending = 0;
    }

    const size_t limit = link_.BaudRate.load(acq) > kFastBaud ? kFastBlock : kBlock;
    size_t i = size_t(PastePos - 1);
    const size_t start = i;
    int32_t lines = 0;
    uint8_t c;
    do {
        c = uint8_t(PasteBuffer[i++]);
        if (c == kCr) ++lines;
    } while (i < PasteBuffer.size() && c >= 32 && i - start < limit);
    if (lines > 0) link_.EchoLinesPending.fetch_add(lines, std::memory_order_acq_rel);
    echoLeft_ = pending + lines;

    if (send_(std::string_view(PasteBuffer).substr(start, i - start))) {
        PastePos = int32_t(i + 1);
        if (lines > 0) lineSentTime_ = now;
    } else if (lfEchoed_ && lines > 0) {
        // A line that did not go out has no echo to wait for.
        link_.EchoLinesPending.store(0, rel);
        echoLeft_ = 0;
    }
    // Otherwise the refused block's CR already counts, so the next tick first waits for an
    // echo or for 180 ms of silence, and builds the block again.
    PasteLastTime = now;
}

void PasteEngine::PacedPhase(uint64_t now) {
    // After a line: at least 300 ms, and until the remote has been silent for 300 ms.
    if (PasteAfterCR && (ElapsedMs(now, PasteCRTime) < kLinePauseMs ||
                         ElapsedMs(now, link_.LastRxTime.load(acq)) < kLinePauseMs))
        return;
    const char c = PasteBuffer[size_t(PastePos - 1)];
    PasteAfterCR = c == kCr;
    if (PasteAfterCR) PasteCRTime = now;
    if (send_(std::string_view(&c, 1))) {
        ++PastePos;
        // Counted too, so that the echo of a line sent here shows whether the board echoes
        // LF, and is awaited when the blocks begin.
        if (PasteAfterCR) {
            echoLeft_ = link_.EchoLinesPending.fetch_add(1, std::memory_order_acq_rel) + 1;
            lineSentTime_ = now;
        }
    }
    PasteLastTime = now;
}

}  // namespace pelmora
