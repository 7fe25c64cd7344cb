// The connect and disconnect commands of the main window: the busy check, the quick
// reconnect with the remembered settings, the connect dialog, OpenPort, DTR on; the port
// given at start; and the reconnect by itself when a lost port's device comes back.
#pragma once

#include <cstdint>
#include <string>

#include "core/host.h"
#include "serial/mode_string.h"
#include "serial/serial_link.h"

namespace pelmora {

class DeviceWatch;

inline constexpr int32_t kDefaultBaud = 38400;

// Values the connect command and the dialog exchange.
struct ConnectDialogValues {
    std::string DialogPort;
    int32_t DialogBaud = 0;
    std::string DialogFrame = std::string(kDefaultFrame);  // exactly 5 characters
    // In: DialogPort was typed by the user, so the dialog offers it though the system does not
    // list it. Out: the confirmed port is not one the system listed.
    bool DialogPortTyped = false;
};

// Shows the connect dialog (a new one each time); true when the user confirmed it.
class ConnectDialogRunner {
  public:
    virtual ~ConnectDialogRunner() = default;
    virtual bool ShowConnectDialog(ConnectDialogValues& values) = 0;
};

class ConnectCommands {
  public:
    ConnectCommands(SerialLink& link, Dialogs& dialogs, Clock& clock, ConnectDialogRunner& runner,
                    bool& outputPaused, bool& dialogOpen)
        : link_(link),
          dialogs_(dialogs),
          clock_(clock),
          runner_(runner),
          outputPaused_(outputPaused),
          dialogOpen_(dialogOpen) {}

    // fromMenu false: the reconnect hot key, which reuses the remembered settings.
    void Connect(bool fromMenu);
    void Disconnect();

    // The port given at start, as if chosen in the connect dialog and confirmed. baud 0 and an
    // empty frame: the remembered ones, else the dialog's defaults.
    void ConnectTo(const std::string& port, int32_t baud, const std::string& frame);

    // Optional: the folder of a port given by path gets watched for device changes, and a
    // port whose device went away is watched for until it comes back.
    void SetDeviceWatch(DeviceWatch* watch) { watch_ = watch; }

    // A main-thread tick: a link lost because its device went away starts the watch for the
    // same port; while it waits, each change of device nodes tries the port again, quietly,
    // with the same baud rate and frame. Call it before the deferred message is taken.
    void ReconnectStep();
    bool WaitingForPort() const { return waiting_; }
    // No reconnect by itself from now on (the user's own connect or disconnect, shut-down).
    void StopWaiting() { waiting_ = false; }

  private:
    bool SerialBusy();
    void TakeRememberedValues();
    void Connect();
    void RaiseDtr();

    DeviceWatch* watch_ = nullptr;
    ConnectDialogValues values_;
    // The settings of the connection that is open, or was last open.
    ConnectDialogValues open_;
    bool openTyped_ = false;  // the remembered port was typed, so the dialog offers it again
    bool waiting_ = false;    // for open_'s port to come back
    bool tryNow_ = false;     // once when the wait starts: the port may be back already
    bool inDialog_ = false;   // the connect dialog is up: the user's choice comes first
    // A port back but not ready (held by a program probing it, its mode not set yet) changes
    // nothing in /dev when it becomes ready: it is tried again a few times after a change.
    int retriesLeft_ = 0;
    uint64_t retryAtMs_ = 0;
    SerialLink& link_;
    Dialogs& dialogs_;
    Clock& clock_;
    ConnectDialogRunner& runner_;
    bool& outputPaused_;
    bool& dialogOpen_;
};

}  // namespace pelmora
