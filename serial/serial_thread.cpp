#include "serial/serial_thread.h"

#include <algorithm>
#include <cerrno>

namespace pelmora {

namespace {
constexpr uint32_t kMaxBlock = 250;
constexpr uint64_t kPhaseMs = 10;
constexpr uint64_t kCycleMs = 20;
constexpr uint64_t kMinSleepMs = 10;
}  // namespace

void TSerialThread::Start() {
    if (thread_.joinable()) return;
    stop_.store(false, std::memory_order_release);
    thread_ = std::thread([this] { Execute(); });
}

void TSerialThread::Stop() {
    stop_.store(true, std::memory_order_release);
    if (thread_.joinable()) thread_.join();
}

void TSerialThread::Execute() {
    while (!stop_.load(std::memory_order_acquire)) Cycle();
}

void TSerialThread::CountHoldDown() {
    // Compare-exchange, so a fresh count of 3 stored meanwhile by the main thread is kept.
    uint8_t v = link_.SerialHoldCount.load(std::memory_order_acquire);
    if (v > 0) link_.SerialHoldCount.compare_exchange_strong(v, v - 1, std::memory_order_acq_rel);
}

void TSerialThread::Cycle() {
    Clock& clock = link_.Time();
    while (link_.SerialHold.load(std::memory_order_acquire) &&
           !stop_.load(std::memory_order_acquire)) {
        clock.SleepMs(20);
        CountHoldDown();
    }

    const uint64_t start = clock.NowMs();
    link_.SerialHeartbeat.store(start, std::memory_order_release);
    uint64_t t = start;

    if (Connected()) ReceivePhase(t, start + kPhaseMs);
    TransmitPhase(t, t + kPhaseMs);
    if (Connected() && link_.DeviceChanged.load(std::memory_order_acquire)) DeviceCheck(t);

    const uint64_t e = t - start;
    if (Connected())
        clock.SleepMs(
            static_cast<uint32_t>(e + kMinSleepMs >= kCycleMs ? kMinSleepMs : kCycleMs - e));
    else
        clock.SleepMs(kCycleMs);
    CountHoldDown();
}

void TSerialThread::ReceivePhase(uint64_t& t, uint64_t deadline) {
    SerialLink& l = link_;
    for (;;) {
        l.SerialInRead.store(1, std::memory_order_release);
        int32_t error = 0;
        int err = 0;
        uint32_t got = 0;
        const PortFd fd = l.PortHandle.load(std::memory_order_acquire);

        uint32_t waiting = 0;
        l.SerialOp.store(kOpQueueState, std::memory_order_release);
        try {
            err = l.Io().QueueCount(fd, waiting);
            if (err) error = kErrQueueState;
        } catch (...) {
            error = kFaultQueueState;
        }
        l.SerialOp.store(kOpNone, std::memory_order_release);

        if (!error && waiting > 0) {
            l.SerialOp.store(kOpRead, std::memory_order_release);
            try {
                err = l.Io().Read(fd, block_, std::min(waiting, kMaxBlock), got);
                if (err) error = kErrRead;
            } catch (...) {
                error = kFaultRead;
            }
            l.SerialOp.store(kOpNone, std::memory_order_release);
        }

        if (!error && got > 0) {
            l.LastRxTime.store(l.Time().NowMs(), std::memory_order_release);
            if (RxBlockSink* sink = l.RxDumpSink.load(std::memory_order_acquire))
                sink->RxDump(block_, got);
            CountEchoLines(got);
            // Published once; the bytes that find the ring full are dropped.
            l.Rx().PushBlock(block_, got);
        }

        if (error) PortCallFailed(error, err, fd);
        t = l.Time().NowMs();
        l.SerialInRead.store(0, std::memory_order_release);
        if (!Connected() || got == 0 || t > deadline) break;
    }
}

void TSerialThread::TransmitPhase(uint64_t& t, uint64_t deadline) {
    SerialLink& l = link_;
    while (Connected() && !l.Tx().Empty() && t < deadline) {
        l.SerialInWrite.store(1, std::memory_order_release);
        int32_t error = 0;
        int err = 0;
        uint32_t n = 0;
        while (n < kMaxBlock && l.Tx().Pop(block_[n])) ++n;

        const PortFd fd = l.PortHandle.load(std::memory_order_acquire);
        l.SerialOp.store(kOpWrite, std::memory_order_release);
        try {
            err = l.Io().WriteAll(fd, block_, n, &l.LinkState);
            // Given up because the link was closed meanwhile: no error of the port.
            if (err && !(err == ECANCELED && !Connected())) error = kErrWrite;
        } catch (...) {
            error = kFaultWrite;
        }
        l.SerialOp.store(kOpNone, std::memory_order_release);

        if (error)
            PortCallFailed(error, err, fd);
        else if (!err)
            l.LastTxTime.store(l.Time().NowMs(), std::memory_order_release);
        t = l.Time().NowMs();
        l.SerialInWrite.store(0, std::memory_order_release);
    }
}

void TSerialThread::DeviceCheck(uint64_t& t) {
    SerialLink& l = link_;
    l.SerialInDevCheck.store(1, std::memory_order_release);
    l.DeviceChanged.store(0, std::memory_order_release);
    int32_t error = 0;
    try {
        const std::string name = l.PortName.Load();
        l.SerialOp.store(kOpDeviceProbe, std::memory_order_release);
        // Our own exclusive open makes the probe fail with "busy" (or, for root, succeed):
        // only a vanished device node means the port is gone.
        const int err = l.Io().Probe(name);
        l.SerialOp.store(kOpNone, std::memory_order_release);
        if (err == PortNotFoundError()) error = kErrDeviceGone;
    } catch (...) {
        l.SerialOp.store(kOpNone, std::memory_order_release);
        error = kFaultDeviceCheck;
    }
    if (error) LinkError(error, PortNotFoundError());
    t = l.Time().NowMs();
    l.SerialInDevCheck.store(0, std::memory_order_release);
}

void TSerialThread::CountEchoLines(uint32_t got) {
    std::atomic<int32_t>& pending = link_.EchoLinesPending;
    for (uint32_t i = 0; i < got; ++i) {
        if (block_[i] != 0x0A) continue;
        int32_t e = pending.load(std::memory_order_acquire);
        while (e > 0 && !pending.compare_exchange_weak(e, e - 1, std::memory_order_acq_rel)) {
        }
    }
}

void TSerialThread::PortCallFailed(int32_t code, int err, PortFd fd) {
    // Linux hangs the tty up when a USB adapter goes, so the next call fails before any
    // device check has run; a failure whose device has vanished is reported as that.
    bool gone = false;
    try {
        gone = link_.Io().DeviceGone(fd, link_.PortName.Load(), err);
    } catch (...) {
    }
    if (gone)
        LinkError(kErrDeviceGone, PortNotFoundError());
    else
        LinkError(code, err);
}

void TSerialThread::LinkError(int32_t code, int err) {
    SerialLink& l = link_;
    l.LinkState.store(kOffline, std::memory_order_release);
    l.PostPending(code, l.PortName.Load(), err);
    l.PortName.Clear();
    l.BaudRate.store(0, std::memory_order_release);
    l.SerialOp.store(kOpClose, std::memory_order_release);
    l.CloseHandle();
    l.SerialOp.store(kOpNone, std::memory_order_release);
}

}  // namespace pelmora
