/*
 * Turns a posted message code and its data into the text of a warning box, and shows one waiting
 * message per timer tick. Timer4Timer copies the code, arguments and port name out of the link's
 * record, has DeferredMessageText build the text, empties the record and only then opens the box.
 * DeferredMessageText picks the builder by code; the link errors share one table, indexed by their
 * distance from kErrQueueState.
 */
#include "serial/deferred_messages.h"

#include <iterator>

#include "core/message_text.h"
#include "serial/message_codes.h"
#include "serial/open_port.h"

namespace pelmora {

namespace {

// The link errors, by code from kErrQueueState: the title and the subject line.
struct LinkErrorText {
    std::string_view title;
    std::string_view subject;
};
// The order must follow the codes from 31 to 38, with each kErr entry followed by its kFault twin.
// Code 37 minus 31 is index 6, "Unable to locate serial port:".
constexpr LinkErrorText kLinkErrors[] = {
    {"Communications Error", "Error checking Rx queue of port:"},
    {"Communications Exception", "Error checking Rx queue of port:"},
    {"Communications Error", "Error reading data from serial port:"},
    {"Communications Exception", "Error reading data from serial port:"},
    {"Communications Error", "Error writing data to serial port:"},
    {"Communications Exception", "Error writing data to serial port:"},
    {"Communications Error", "Unable to locate serial port:"},
    {"Communications Exception", "Unable to locate serial port:"},
};
// Stops the build when a link code is added at the end without its row: 38 - 31 + 1 = 8 entries.
static_assert(std::size(kLinkErrors) == kFaultDeviceCheck - kErrQueueState + 1);

std::string_view OperationName(int32_t op) {
    switch (op) {
        case kOpClose: return "Close Device";
        case kOpRead: return "Read Data";
        case kOpWrite: return "Write Data";
        case kOpQueueState: return "Check Rx Queue";
        case kOpDeviceProbe: return "Check USB Status";
        default: return "other";
    }
}

// args: SerialOp, then SerialInRead, SerialInWrite and SerialInDevCheck.
std::string BusyText(const int32_t args[4]) {
    // The first flag equal to 1 wins, in the order read, write, device check. With none set the
    // context stays empty and the line reads "Communications System is Busy".
    std::string_view context;
    if (args[1] == 1)
        context = "(Serial Receive) ";
    else if (args[2] == 1)
        context = "(Serial Transmit) ";
    else if (args[3] == 1)
        context = "(Device Change) ";
    std::string m = "\r";
    AppendMessageLine(m, "Communications System " + std::string(context) + "is Busy");
    m += '\r';
    AppendMessageLine(m, "Waiting on function:  " + std::string(OperationName(args[0])));
    AppendMessageLine(m, "Please wait 30 seconds, then try again");
    return m;
}

std::string LinkErrorMessage(int32_t code, std::string_view portName) {
    // No range check here: the caller must pass a code from kErrQueueState to kFaultDeviceCheck,
    // or the index leaves the table.
    const LinkErrorText& e = kLinkErrors[code - kErrQueueState];
    std::string m = "\r";
    AppendMessageLine(m, e.title);
    m += '\r';
    AppendMessageLine(m, e.subject);
    AppendMessageLine(m, portName);
    m += '\r';
    // The two codes about a missing device give the cable hint in place of the "Connection has
    // been Closed" line.
    if (code == kErrDeviceGone || code == kFaultDeviceCheck) {
        AppendMessageLine(m, "If you are using a USB to serial bridge,");
        AppendMessageLine(m, "please check that the USB cable has not");
        AppendMessageLine(m, "been unplugged.");
    } else {
        AppendMessageLine(m, "Connection has been Closed");
    }
    return m;
}

std::string ControlStringSlashText() {
    std::string m = "\r";
    AppendMessageLine(m, "Missing Decimal Digit(s) following  \"/\"  Character");
    m += '\r';
    AppendMessageLine(m, "Enter  //  if a single  /  character is required,");
    AppendMessageLine(m, "otherwise there must be at least ONE decimal");
    AppendMessageLine(m, "digit after each  /  character.  Any digits beyond");
    AppendMessageLine(m, "the 3rd are treated as plain text.");
    return m;
}

// Shows the raw arguments so that a code without a text can still be reported: 1, 0, 0, 0 becomes
// "data : 1, 0, 0, 0".
std::string UnknownCodeText(int32_t code, const int32_t args[4]) {
    std::string data = "data : ";
    for (int i = 0; i < 4; ++i) {
        if (i) data += ", ";
        data += std::to_string(args[i]);
    }
    std::string m = "\r";
    AppendMessageLine(m, "An unknown error (" + std::to_string(code) + ") has occured");
    AppendMessageLine(m, data);
    return m;
}

}  // namespace

// ReconnectStep calls this again with zero arguments and an empty log name to name the "port gone"
// box it wants closed. The text for that code must therefore depend on the code and the port name
// alone.
std::string DeferredMessageText(int32_t code, std::string_view text, const int32_t args[4],
                                std::string_view logFileName) {
    if (logFileName.empty()) logFileName = kNoLogFileName;
    std::string m;
    switch (code) {
        case kMsgSerialBusy: return BusyText(args);
        case kMsgLogAppendFailed:
        case kMsgLogCreateFailed:
            m = "\r";
            AppendMessageLine(m, code == kMsgLogAppendFailed
                                     ? "Failed to Append to existing Log File:"
                                     : "Could not create new Log File:");
            AppendMessageLine(m, logFileName);
            return m;
        case kMsgControlStringSlash: return ControlStringSlashText();
        default:
            // This range test is what keeps the table index valid. Codes outside it without a case
            // of their own, such as 14 or 39, get the unknown-error text.
            if (code >= kErrQueueState && code <= kFaultDeviceCheck)
                return LinkErrorMessage(code, text);
            return UnknownCodeText(code, args);
    }
}

int32_t Timer4Timer(SerialLink& link, Dialogs& dialogs, std::string_view logFileName) {
    // The acquire load comes before the relaxed ones below, so they see whatever the poster wrote
    // before a release store of this code.
    const int32_t code = link.PendingMessage.load(std::memory_order_acquire);
    if (code == kMsgNone) return kMsgNone;
    int32_t args[4];
    for (int i = 0; i < 4; ++i) args[i] = link.PendingArgs[i].load(std::memory_order_relaxed);
    const std::string port = link.PendingText.Load();
    const std::string text = DeferredMessageText(code, port, args, logFileName);
    link.PendingMessage.store(kMsgNone, std::memory_order_release);
    link.PendingText.Clear();
    for (auto& a : link.PendingArgs) a.store(0, std::memory_order_relaxed);
    // A lost port that is connected again before its message came up: saying that it cannot
    // be found would be false, and the modal box would keep the keys from the board.
    if (code == kErrDeviceGone && link.Connected() && link.PortName.Load() == port) return kMsgNone;
    // The record is already empty here, so a tick that runs while the box is up does not show the
    // same message again.
    dialogs.ShowWarning(kSerialErrorCaption, text);
    return code;
}

}  // namespace pelmora
