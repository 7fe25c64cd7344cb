// The codes of the deferred message record (PendingMessage): who posts them, and the text
// Timer4 shows for each.
#pragma once

#include <cstdint>

namespace pelmora {

enum MessageCode : int32_t {
    kMsgNone = 0,
    kMsgSerialBusy = 11,          // the serial thread is stuck inside a port call
    kMsgLogAppendFailed = 12,     // appending to the existing log file failed
    kMsgLogCreateFailed = 13,     // a new log file could not be created
    kMsgControlStringSlash = 16,  // a "/" in a control string without a decimal digit
    // Link errors of the serial thread; the port is closed when they are posted.
    kErrQueueState = 31,
    kFaultQueueState = 32,
    kErrRead = 33,
    kFaultRead = 34,
    kErrWrite = 35,
    kFaultWrite = 36,
    kErrDeviceGone = 37,
    kFaultDeviceCheck = 38,
};

}  // namespace pelmora
