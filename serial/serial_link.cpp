/*
 * The main thread's side of the serial connection: it queues bytes to send, times a break, and
 * ends or quiets a connection in step with TSerialThread. ClosePort and HoldAndEmptyRings share
 * one handshake: they store 3 in SerialHoldCount, and the thread takes one off per cycle until it
 * is 0. Errors travel the other way, as the record the thread fills with PostPending.
 */
#include "serial/serial_link.h"

namespace pelmora {

namespace {
constexpr uint32_t kMaxString = 255;
constexpr uint32_t kSendTimeoutMs = 200;
constexpr uint32_t kSendPollMs = 20;
constexpr uint64_t kHandOverMs = 300;
}  // namespace

SerialLink::SerialLink(Clock& clock, PortIo& io) : clock_(clock), io_(io) {
    StampAll(clock_.NowMs());
}

SerialLink::~SerialLink() {
    CloseHandle();
}

void SerialLink::StampTimes(uint64_t now) {
    LastRxTime.store(now, std::memory_order_release);
    LastTxTime.store(now, std::memory_order_release);
    LastEscTime.store(now, std::memory_order_release);
    ConnectTime.store(now, std::memory_order_release);
}

void SerialLink::StampAll(uint64_t now) {
    SerialHeartbeat.store(now, std::memory_order_release);
    StampTimes(now);
}

bool SerialLink::SendString(std::string_view s) {
    if (s.size() > kMaxString) s = s.substr(0, kMaxString);
    const int32_t len = static_cast<int32_t>(s.size());
    const uint64_t start = clock_.NowMs();
    for (;;) {
        // A string of 10 bytes waits until fewer than 26 are queued. The caller is blocked
        // meanwhile, in steps of 20 ms.
        if (tx_.Count() < len + 16) break;
        clock_.SleepMs(kSendPollMs);
        if (clock_.NowMs() - start > kSendTimeoutMs) return false;
    }
    // Fewer than 271 bytes wait in a ring of 16384, so the whole string fits.
    tx_.PushBlock(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    TxWake.Give();
    return true;
}

void SerialLink::BreakTick(int intervalMs) {
    // With ticks of 15 ms the counter reaches 210 at the fourteenth, which ends the break. It runs
    // on without a connection too, so a break cut off by a lost link expires.
    if (BreakTimer == -1) return;
    const bool connected = Connected();
    const PortFd fd = PortHandle.load(std::memory_order_acquire);
    if (BreakTimer == 0 && connected) io_.Escape(fd, EscapeFunction::SetBreak);
    BreakTimer += intervalMs;
    if (BreakTimer > 200) {
        if (connected) io_.Escape(fd, EscapeFunction::ClrBreak);
        BreakTimer = -1;
    }
}

void SerialLink::CloseHandle() {
    // The exchange hands the descriptor to one caller only, when ClosePort and the thread's
    // LinkError close at the same time.
    PortFd fd = PortHandle.exchange(kInvalidPort, std::memory_order_acq_rel);
    if (fd == kInvalidPort) return;
    // The destructor comes through here, and an exception leaving it would end the program.
    try {
        io_.Close(fd);
    } catch (...) {
    }
}

void SerialLink::ClosePort() {
    LinkState.store(kOffline, std::memory_order_release);
    // The cycle in progress may take off the first count; the other two stand for cycles that
    // began after the link went offline.
    SerialHoldCount.store(3, std::memory_order_release);
    const uint64_t start = clock_.NowMs();
    // Polls in 1 ms steps rather than spinning a core for up to 300 ms.
    while (SerialHoldCount.load(std::memory_order_acquire) != 0 &&
           clock_.NowMs() - start <= kHandOverMs)
        clock_.SleepMs(1);
    SerialOp.store(kOpClose, std::memory_order_release);
    CloseHandle();
    SerialOp.store(kOpNone, std::memory_order_release);
    PortName.Clear();
    BaudRate.store(0, std::memory_order_release);
}

void SerialLink::HoldAndEmptyRings(MessagePump& pump) {
    SerialHold.store(1, std::memory_order_release);
    SerialHoldCount.store(3, std::memory_order_release);
    const uint64_t start = clock_.NowMs();
    for (;;) {
        pump.ProcessMessages();
        if (SerialHoldCount.load(std::memory_order_acquire) == 0) break;
        if (clock_.NowMs() - start > kHandOverMs) break;
        clock_.SleepMs(1);
    }
    rx_.DiscardUnread();
    tx_.DiscardUnsent();
    // Released after the rings are emptied: a thread let go earlier could store new bytes in
    // between.
    SerialHold.store(0, std::memory_order_release);
}

void SerialLink::PostPending(int32_t code, std::string_view text, int32_t a0, int32_t a1,
                             int32_t a2, int32_t a3) {
    PendingText.Store(text);
    PendingArgs[0].store(a0, std::memory_order_relaxed);
    PendingArgs[1].store(a1, std::memory_order_relaxed);
    PendingArgs[2].store(a2, std::memory_order_relaxed);
    PendingArgs[3].store(a3, std::memory_order_relaxed);
    // The release store makes the relaxed ones above visible to a reader that acquires the code.
    PendingMessage.store(code, std::memory_order_release);
}

}  // namespace pelmora
