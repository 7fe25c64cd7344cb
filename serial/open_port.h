// OpenPort: exclusive open and configuration of a serial port, each failing step reported
// at once ("Pelmora - Error"), the configuration steps with Abort, Retry and Ignore.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/host.h"
#include "serial/serial_link.h"

namespace pelmora {

inline constexpr std::string_view kSerialErrorCaption = "Pelmora - Error";

// The failure message of a step: label, error code and system text, port name.
std::string OpenFailureMessage(std::string_view label, int err, std::string_view errorText,
                               std::string_view portName);
// The message when a step raised a fault.
std::string OpenExceptionMessage(std::string_view label, std::string_view portName);
// The system text with surrounding blanks and control characters and one final full stop
// removed.
std::string TrimErrorText(std::string_view text);

// Success leaves LinkState kConnected and clears the output pause (outputPaused);
// failure leaves LinkState kOffline.
void OpenPort(SerialLink& link, Dialogs& dialogs, Clock& clock, std::string_view name, int32_t baud,
              int32_t dataBits, int32_t parity, int32_t stopBits, bool& outputPaused);

}  // namespace pelmora
