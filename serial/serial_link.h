// All state of the serial link, shared by the main thread and TSerialThread through atomics
// only: each value has one writer, published with release and read with acquire.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/byte_ring.h"
#include "core/host.h"
#include "core/rx_block_sink.h"
#include "core/send_path.h"
#include "serial/message_codes.h"
#include "serial/mode_string.h"
#include "serial/port_io.h"
#include "serial/shared_text.h"
#include "serial/wakeup.h"

namespace pelmora {

// Values of SerialOp: the port call in progress.
enum SerialOpCode : int32_t {
    kOpNone = 0,
    kOpClose = 1,
    kOpRead = 6,
    kOpWrite = 7,
    kOpQueueState = 8,
    kOpDeviceProbe = 9,
};

class SerialLink {
  public:
    explicit SerialLink(Clock& clock, PortIo& io = DefaultPortIo());
    ~SerialLink();
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // Queues s (cut to 255 bytes) whole, or nothing when the queue has not drained to fewer
    // than size + 16 bytes within 200 ms, and wakes the serial thread to send it. Main thread
    // only; callers test LinkState first.
    bool SendString(std::string_view s);

    // Ends the connection: LinkState 0, then three thread cycles (at most 300 ms) before the
    // handle is closed, so no port call of the thread can still be using it.
    void ClosePort();

    // Quiets the serial thread, then empties both rings: the full reset drops what was
    // received but not shown and what was queued but not sent.
    void HoldAndEmptyRings(MessagePump& pump);

    LinkStateValue Link() const { return LinkState.load(std::memory_order_acquire); }
    bool Connected() const { return Link() == kConnected; }

    // LastRxTime, LastTxTime, LastEscTime and ConnectTime := now, as a port opens.
    void StampTimes(uint64_t now);
    // Every time stamp of the link, the serial thread's heartbeat too: at start-up and at the
    // program's first activation.
    void StampAll(uint64_t now);

    // A break of about 210 ms, timed by the 15 ms tick: BreakTick puts the line into break at
    // the first tick and ends it at the first past 200 ms. Only while connected; a line that
    // cannot take a break is left as it is.
    void StartBreak() { BreakTimer = 0; }
    void BreakTick(int intervalMs);

    // Fills the deferred message record: parameters first, the code last.
    void PostPending(int32_t code, std::string_view text, int32_t a0 = 0, int32_t a1 = 0,
                     int32_t a2 = 0, int32_t a3 = 0);

    // Closes PortHandle if one is open, ignoring failures; the handle becomes invalid so a
    // later close cannot hit a descriptor the process has reused meanwhile.
    void CloseHandle();

    Clock& Time() const { return clock_; }
    PortIo& Io() const { return io_; }
    RxRing& Rx() { return rx_; }
    const RxRing& Rx() const { return rx_; }
    TxRing& Tx() { return tx_; }

    // Link and port record.
    std::atomic<LinkStateValue> LinkState{kOffline};
    std::atomic<PortFd> PortHandle{kInvalidPort};
    SharedText PortName;
    std::atomic<int32_t> BaudRate{0};

    // Last successful choice; main thread only.
    std::string SavedPort;
    int32_t SavedBaud = 0;
    std::string SavedFrame = std::string(kDefaultFrame);

    // Serial thread state.
    std::atomic<int32_t> SerialOp{kOpNone};
    std::atomic<uint8_t> SerialInRead{0};
    std::atomic<uint8_t> SerialInWrite{0};
    std::atomic<uint8_t> SerialInDevCheck{0};
    std::atomic<uint64_t> SerialHeartbeat{0};
    std::atomic<uint8_t> SerialHold{0};
    std::atomic<uint8_t> SerialHoldCount{0};
    std::atomic<uint8_t> DeviceChanged{0};

    // Time stamps (StampTimes); LastRxTime and LastTxTime also by the thread.
    std::atomic<uint64_t> LastRxTime{0};
    std::atomic<uint64_t> LastTxTime{0};
    std::atomic<uint64_t> LastEscTime{0};
    std::atomic<uint64_t> ConnectTime{0};

    // Set by the paste engine, counted down by the thread for every received LF.
    std::atomic<int32_t> EchoLinesPending{0};

    // Deferred message record.
    std::atomic<int32_t> PendingMessage{kMsgNone};  // a MessageCode
    SharedText PendingText;
    std::atomic<int32_t> PendingArgs[4] = {};

    std::atomic<RxBlockSink*> RxDumpSink{nullptr};

    int32_t BreakTimer = -1;  // ms since the break began, -1 when none; main thread only

    // Wake-ups: SendString wakes the serial thread when it has queued bytes; the thread wakes
    // the main thread when it has stored received bytes in the RxRing.
    Wakeup TxWake;
    Wakeup RxWake;

  private:
    Clock& clock_;
    PortIo& io_;
    RxRing rx_;
    TxRing tx_;
};

}  // namespace pelmora
