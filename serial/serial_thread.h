// TSerialThread: all port I/O, in cycles of about 20 ms: receive into the RxRing, transmit
// out of the TxRing, probe the device after a device change, sleep at least 10 ms.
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
    void ReceivePhase(uint64_t& t, uint64_t deadline);
    void TransmitPhase(uint64_t& t, uint64_t deadline);
    void DeviceCheck(uint64_t& t);
    void CountEchoLines(uint32_t got);
    // A port call returned err: the link-error steps, as device gone when it is.
    void PortCallFailed(int32_t code, int err, PortFd fd);
    void LinkError(int32_t code, int err);
    void CountHoldDown();
    bool Connected() const { return link_.Connected(); }

    SerialLink& link_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    uint8_t block_[250] = {};
};

}  // namespace pelmora
