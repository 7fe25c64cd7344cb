// The deferred error messages: texts for the codes that the serial thread and some handlers
// post, and the Timer4 tick that shows one waiting message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/host.h"
#include "serial/serial_link.h"

namespace pelmora {

inline constexpr std::string_view kNoLogFileName = "(filename not specified)";

// The text for a code; logFileName is the log save dialog's file name (may be empty).
std::string DeferredMessageText(int32_t code, std::string_view text, const int32_t args[4],
                                std::string_view logFileName);

// One Timer4 tick: shows the waiting message, if any, after emptying the record. Returns the
// code shown, 0 when none waited.
int32_t Timer4Timer(SerialLink& link, Dialogs& dialogs, std::string_view logFileName);

}  // namespace pelmora
