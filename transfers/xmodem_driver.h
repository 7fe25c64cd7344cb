// Runs an XMODEM engine against the receive ring and the link: reads bytes with time-outs,
// lets the window handle its messages while it waits, sends what the engine hands back and
// writes its progress on the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/byte_ring.h"
#include "core/file_dialogs.h"
#include "core/host.h"
#include "serial/wakeup.h"
#include "transfers/paste_engine.h"
#include "transfers/xmodem.h"

namespace pelmora {

// WriteText of the screen: each byte through character output, past the interpreters.
using WriteTextFunction = std::function<void(std::string_view)>;

class XmodemDriver {
  public:
    // arrival, when given, wakes the waits as soon as received bytes are in rx; without it
    // they look again every millisecond.
    XmodemDriver(RxRing& rx, Clock& clock, MessagePump& pump, SendFunction send,
                 WriteTextFunction writeText, Wakeup* arrival = nullptr)
        : rx_(rx),
          clock_(clock),
          pump_(pump),
          send_(std::move(send)),
          writeText_(std::move(writeText)),
          arrival_(arrival) {}

    // One byte from the ring into b (0 when none). With the ring empty and a time-out, waits
    // until a byte comes or more than timeoutMs have passed. True when a byte was taken.
    bool ReadByteTimed(uint8_t& b, uint64_t timeoutMs);
    // Discards bytes until value comes (true) or more than timeoutMs have passed (false);
    // a byte arriving after that stays in the ring.
    bool WaitForByte(uint8_t value, uint64_t timeoutMs);

    // The whole upload and the whole download, with their dialogs and file I/O. cancel is the
    // keyboard's Ctrl+C flag, read while the transfer runs.
    XmodemResult Upload(FileDialogs& files, Dialogs& dialogs, std::string& fileName,
                        const bool& cancel);
    XmodemResult Download(FileDialogs& files, Dialogs& dialogs, std::string& fileName,
                          const bool& cancel);

    // The full reset emptied the rings under a running transfer: it ends at once, telling
    // the remote (CAN CAN), with no message.
    void Abort() { abort_ = true; }
    bool Running() const { return running_; }
    bool Aborted() const { return abort_; }
    // Our side gave up the last transfer: what the remote still sends is leftover block bytes.
    bool GaveUp() const { return gaveUp_; }

    // One step of the running transfer, without waiting. The window's own timer calls it, so
    // that a menu or a box the user opens meanwhile (each with a loop of its own, inside the
    // wait below) does not stall the transfer.
    void Service();

  private:
    template <typename Engine>
    void Run(Engine& engine, const bool& cancel);
    template <typename Engine>
    void Step(Engine& engine, const bool& cancel, const uint8_t* first);
    void Apply(XmodemOutput& out);
    // Between looks at the ring: the window's messages wait at most a millisecond.
    void AwaitBytes();

    RxRing& rx_;
    Clock& clock_;
    MessagePump& pump_;
    SendFunction send_;
    WriteTextFunction writeText_;
    Wakeup* arrival_;
    bool abort_ = false;
    bool running_ = false;
    bool gaveUp_ = false;
    bool stepping_ = false;
    bool serviced_ = false;  // Service moved the engine on: the wait in hand is out of date
    std::function<void()> service_;
};

}  // namespace pelmora
