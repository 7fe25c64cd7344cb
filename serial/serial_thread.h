// TSerialThread: all port I/O, in cycles of at most 20 ms: receive into the RxRing, transmit
// out of the TxRing, probe the device after a device change, then sleep until the cycle's end
// or until there is work: bytes at the port or bytes queued to send.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "serial/message_codes.h"
#include "serial/serial_link.h"

namespace pelmora {

class TSerialThread {
  public:
    explicit TSerialThread(SerialLink& link) : link_(link) {}
    ~TSerialThread() { Stop(); }
    TSerialThread(const TSerialThread&) = delete;
    TSerialThread& operator=(const TSerialThread&) = delete;

    // The thread runs until Stop: the terminal's thread lives as long as the process, and
    // Stop exists so tests, tools and the process exit can end it cleanly.
    void Start();
    void Stop();

    // One whole cycle, hold to sleep; the thread calls it in a loop, tests call it directly.
    void Cycle();

  private:
    void Execute();
    // True under a flood: it ran out of time with bytes still coming, or read 250 or more.
    bool ReceivePhase(uint64_t& t, uint64_t deadline);
    void TransmitPhase(uint64_t& t, uint64_t deadline);
    void DeviceCheck(uint64_t& t);
    void CountEchoLines(uint32_t got);
    // A port call returned err: the link-error steps, as device gone when it is.
    void PortCallFailed(int32_t code, int err, PortFd fd);
    void LinkError(int32_t code, int err);
    void CountHoldDown();
    void Sleep(uint64_t start, uint64_t t, bool flood);
    // Waits until the time, or less for queued bytes (and with watchPort for bytes at the port).
    void WaitUntil(uint64_t start, uint64_t until, bool watchPort);
    bool Connected() const { return link_.Connected(); }

    SerialLink& link_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    uint8_t block_[250] = {};
    // The last sleep ended for the port, and the port to watch did not give anything since.
    bool portWoke_ = false;
    bool portQuiet_ = false;
};

}  // namespace pelmora
