#include "serial/deferred_messages.h"

#include "serial/open_port.h"

namespace pelmora {

namespace {

constexpr std::string_view kSix = "      ";

// Heads of the communication errors 31 to 38, indexed by code - 31.
constexpr std::string_view kCommHeads[] = {
    "\r      Communications Error      \r\r      Error checking Rx queue of port:      \r      ",
    "\r      Communications Exception      \r\r      Error checking Rx queue of port:      \r     "
    " ",
    "\r      Communications Error      \r\r      Error reading data from serial port:      \r     "
    " ",
    "\r      Communications Exception      \r\r      Error reading data from serial port:      \r  "
    "    ",
    "\r      Communications Error      \r\r      Error writing data to serial port:      \r      ",
    "\r      Communications Exception      \r\r      Error writing data to serial port:      \r    "
    "  ",
    "\r      Communications Error      \r\r      Unable to locate serial port:      \r      ",
    "\r      Communications Exception      \r\r      Unable to locate serial port:      \r      ",
};

std::string_view OperationName(int32_t op) {
    switch (op) {
        case 1: return "Close Device";
        case 6: return "Read Data";
        case 7: return "Write Data";
        case 8: return "Check Rx Queue";
        case 9: return "Check USB Status";
        default: return "other";
    }
}

std::string BusyText(const int32_t args[4]) {
    std::string m = "\r      Communications System ";
    if (args[1] == 1)
        m += "(Serial Receive) ";
    else if (args[2] == 1)
        m += "(Serial Transmit) ";
    else if (args[3] == 1)
        m += "(Device Change) ";
    m += "is Busy";
    m += kSix;
    m += "\r\r";
    m += kSix;
    m += "Waiting on function:  ";
    m += OperationName(args[0]);
    m += kSix;
    m += "\r";
    m += kSix;
    m += "Please wait 30 seconds, then try again";
    m += kSix;
    m += "\r";
    return m;
}

std::string LineOf(std::string_view s) {
    std::string m(kSix);
    m += s;
    m += kSix;
    m += "\r";
    return m;
}

}  // namespace

std::string DeferredMessageText(int32_t code, std::string_view text, const int32_t args[4],
                                std::string_view logFileName) {
    if (logFileName.empty()) logFileName = kNoLogFileName;
    std::string m;
    if (code >= 31 && code <= 36) {
        m = kCommHeads[code - 31];
        m += text;
        m += kSix;
        m += "\r\r";
        m += LineOf("Connection has been Closed");
    } else if (code == 37 || code == 38) {
        m = kCommHeads[code - 31];
        m += text;
        m += kSix;
        m += "\r\r";
        m += LineOf("If you are using a USB to serial bridge,");
        m += LineOf("please check that the USB cable has not");
        m += LineOf("been unplugged.");
    } else if (code == 11) {
        m = BusyText(args);
    } else if (code == 12 || code == 13) {
        m = code == 12 ? "\r      Failed to Append to existing Log File:      \r      "
                       : "\r      Could not create new Log File:      \r      ";
        m += logFileName;
        m += kSix;
        m += "\r";
    } else if (code == 16) {
        m = "\r";
        m += "      Missing Decimal Digit(s) following  \"/\"  Character      \r";
        m += "\r";
        m += "      Enter  //  if a single  /  character is required,      \r";
        m += "      otherwise there must be at least ONE decimal      \r";
        m += "      digit after each  /  character.  Any digits beyond      \r";
        m += "      the 3rd are treated as plain text.      \r";
    } else {
        m = "\r      An unknown error (" + std::to_string(code) + ") has occured";
        m += kSix;
        m += "\r";
        m += kSix;
        m += "data : ";
        for (int i = 0; i < 4; ++i) {
            if (i) m += ", ";
            m += std::to_string(args[i]);
        }
        m += kSix;
        m += "\r";
    }
    return m;
}

int32_t Timer4Timer(SerialLink& link, Dialogs& dialogs, std::string_view logFileName) {
    const int32_t code = link.PendingMessage.load(std::memory_order_acquire);
    if (code == 0) return 0;
    int32_t args[4];
    for (int i = 0; i < 4; ++i) args[i] = link.PendingArgs[i].load(std::memory_order_relaxed);
    const std::string text = DeferredMessageText(code, link.PendingText.Load(), args, logFileName);
    link.PendingMessage.store(0, std::memory_order_release);
    link.PendingText.Clear();
    for (auto& a : link.PendingArgs) a.store(0, std::memory_order_relaxed);
    dialogs.ShowWarning(kSerialErrorCaption, text);
    return code;
}

}  // namespace pelmora
