#include "serial/serial_link.h"

namespace pelmora {

namespace {
constexpr uint32_t kMaxString = 255;
constexpr uint32_t kSendTimeoutMs = 200;
constexpr uint32_t kSendPollMs = 20;
constexpr uint64_t kHandOverMs = 300;
}  // namespace

SerialLink::SerialLink(Clock& c, PortIo& i) : clock(c), io(i) {
    StampAll(clock.NowMs());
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
    const uint64_t start = clock.NowMs();
    for (;;) {
        if (tx.Count() < len + 16) break;
        clock.SleepMs(kSendPollMs);
        if (clock.NowMs() - start > kSendTimeoutMs) return false;
    }
    int32_t w = tx.WriteIndex();
    uint8_t* data = tx.Data();
    for (char c : s) {
        data[w] = static_cast<uint8_t>(c);
        w = (w + 1) & (TxRing::kSize - 1);
    }
    tx.PublishWrite(w);
    return true;
}

void SerialLink::CloseHandle() {
    PortFd fd = PortHandle.exchange(kInvalidPort, std::memory_order_acq_rel);
    if (fd == kInvalidPort) return;
    try {
        io.Close(fd);
    } catch (...) {
    }
}

void SerialLink::ClosePort() {
    LinkState.store(0, std::memory_order_release);
    SerialHoldCount.store(3, std::memory_order_release);
    const uint64_t start = clock.NowMs();
    // Polls in 1 ms steps rather than spinning a core for up to 300 ms.
    while (SerialHoldCount.load(std::memory_order_acquire) != 0 &&
           clock.NowMs() - start <= kHandOverMs)
        clock.SleepMs(1);
    SerialOp.store(kOpClose, std::memory_order_release);
    CloseHandle();
    SerialOp.store(kOpNone, std::memory_order_release);
    PortName.Clear();
    BaudRate.store(0, std::memory_order_release);
}

void SerialLink::HoldAndEmptyRings(MessagePump& pump) {
    SerialHold.store(1, std::memory_order_release);
    SerialHoldCount.store(3, std::memory_order_release);
    const uint64_t start = clock.NowMs();
    for (;;) {
        pump.ProcessMessages();
        if (SerialHoldCount.load(std::memory_order_acquire) == 0) break;
        if (clock.NowMs() - start > kHandOverMs) break;
        clock.SleepMs(1);
    }
    rx.DiscardUnread();
    tx.DiscardUnsent();
    SerialHold.store(0, std::memory_order_release);
}

void SerialLink::PostPending(int32_t code, std::string_view text, int32_t a0, int32_t a1,
                             int32_t a2, int32_t a3) {
    PendingText.Store(text);
    PendingArgs[0].store(a0, std::memory_order_relaxed);
    PendingArgs[1].store(a1, std::memory_order_relaxed);
    PendingArgs[2].store(a2, std::memory_order_relaxed);
    PendingArgs[3].store(a3, std::memory_order_relaxed);
    PendingMessage.store(code, std::memory_order_release);
}

}  // namespace pelmora
