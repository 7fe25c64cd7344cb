// The connect and disconnect commands of the main window: the busy check, the quick
// reconnect with the remembered settings, the connect dialog, OpenPort, DTR on.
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
    void MenuItem1AClick(bool fromMenu);
    void MenuItem1BClick();

    // Optional: the folder of a port given by path gets watched for device changes.
    void SetDeviceWatch(DeviceWatch* watch) { watch_ = watch; }

  private:
    DeviceWatch* watch_ = nullptr;
    ConnectDialogValues values_;
    SerialLink& link_;
    Dialogs& dialogs_;
    Clock& clock_;
    ConnectDialogRunner& runner_;
    bool& outputPaused_;
    bool& dialogOpen_;
};

}  // namespace pelmora
