#include "serial/serial_thread.h"

#include <pthread.h>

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
    // Named for top -H and the idle benchmark, which tell the threads' costs apart.
    pthread_setname_np(thread_.native_handle(), "pelmora-serial");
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

    bool flood = false;
    if (Connected()) flood = ReceivePhase(t, start + kPhaseMs);
    TransmitPhase(t, t + kPhaseMs);
    if (Connected() && link_.DeviceChanged.load(std::memory_order_acquire)) DeviceCheck(t);

    Sleep(start, t, flood);
    CountHoldDown();
}

// Offline there is nothing to wait for: the cycle is 20 ms. Connected, the sleep ends early
// when the port has bytes or SendString has queued some, so an answer or a key goes through
// at once; a thread that waits on its port needs no minimum sleep to stay off the processor.
// Under a flood the line gets the rest of the cycle, at least 10 ms as ever, to fill the next
// batch, and only queued bytes end that sleep early: the thread does not outrun the pump.
void TSerialThread::Sleep(uint64_t start, uint64_t t, bool flood) {
    Clock& clock = link_.Time();
    if (!Connected()) {
        // Whatever port comes next is watched again: a quiet one belongs to the link that ended.
        portQuiet_ = false;
        clock.SleepMs(static_cast<uint32_t>(kCycleMs));
        return;
    }
    const uint64_t e = t - start;
    if (flood)
        WaitUntil(start, start + std::max(kCycleMs, e + kMinSleepMs), false);
    else
        WaitUntil(start, start + kCycleMs, !portQuiet_);
}

void TSerialThread::WaitUntil(uint64_t start, uint64_t until, bool watchPort) {
    Clock& clock = link_.Time();
    int fds[2] = {link_.TxWake.Fd(),
                  watchPort ? link_.PortHandle.load(std::memory_order_acquire) : kInvalidPort};
    portWoke_ = false;
    for (;;) {
        const uint64_t now = clock.NowMs();
        if (now >= until) return;
        const uint32_t ready = clock.WaitMs(static_cast<uint32_t>(until - now), fds);
        if (ready & 1u) {
            link_.TxWake.Take();
            return;
        }
        if (!(ready & 2u)) continue;
        portWoke_ = true;
        // Bytes trickling in wake the thread at most once a millisecond, so they still come
        // in batches; queued bytes to send end even that wait.
        if (clock.NowMs() != start) return;
        fds[1] = kInvalidPort;
        until = start + 1;
    }
}

bool TSerialThread::ReceivePhase(uint64_t& t, uint64_t deadline) {
    SerialLink& l = link_;
    size_t read = 0, stored = 0;
    uint32_t got = 0;
    for (;;) {
        l.SerialInRead.store(1, std::memory_order_release);
        int32_t error = 0;
        int err = 0;
        got = 0;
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
            read += got;
            CountEchoLines(got);
            // Published once; the bytes that find the ring full are dropped.
            stored += l.Rx().PushBlock(block_, got);
        }

        if (error) PortCallFailed(error, err, fd);
        t = l.Time().NowMs();
        l.SerialInRead.store(0, std::memory_order_release);
        if (!Connected() || got == 0 || t > deadline) break;
    }
    if (stored > 0) l.RxWake.Give();
    // A port that woke the thread and then had nothing to read is left out of the waits until
    // it gives bytes again: a line that polls as ready for good must not keep the thread awake.
    if (read > 0)
        portQuiet_ = false;
    else if (portWoke_)
        portQuiet_ = true;
    // A flood: the phase ran out of time with bytes still coming, or took a whole read's worth
    // or more. A line that fast gets its batches as ever; a trickle is read as it comes.
    return Connected() && (read >= kMaxBlock || (got > 0 && t > deadline));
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
