/*
 * Opens a serial port and sets it up in fixed steps, putting each failure before the user.
 * OpenPort takes the link offline and closes its handle, opens the device, then checks it, parses
 * the mode string and applies settings and timeouts. RetryLoop runs the steps after the open, and
 * the message builders word what the dialogs show. The connection's details are stored, and
 * LinkState set to kConnected, only after the last step.
 */
#include "serial/open_port.h"

#include "core/message_text.h"
#include "serial/mode_string.h"

namespace pelmora {

// The casts matter for UTF-8 text: where char is signed, bytes from 0x80 up would compare as
// negative and be cut off as blanks.
std::string TrimErrorText(std::string_view t) {
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
    // Comes after the blanks are gone, so a stop followed by a line end is found too. "Wait..."
    // keeps two of its three stops.
    if (!t.empty() && t.back() == '.') t.remove_suffix(1);
    return std::string(t);
}

namespace {
// The first line and an empty one: "Serial I/O error: <label> failed" (or " exception").
std::string Heading(std::string_view label, std::string_view what) {
    std::string m = "\r";
    AppendMessageLine(m, "Serial I/O error: " + std::string(label) + std::string(what));
    m += '\r';
    return m;
}
}  // namespace

std::string OpenFailureMessage(std::string_view label, int err, std::string_view errorText,
                               std::string_view portName) {
    std::string m = Heading(label, " failed");
    AppendMessageLine(m, "(" + std::to_string(err) + ")  \"" + TrimErrorText(errorText) + "\"");
    AppendMessageLine(m, "CommPort = " + std::string(portName));
    return m;
}

std::string OpenExceptionMessage(std::string_view label, std::string_view portName) {
    std::string m = Heading(label, " exception");
    AppendMessageLine(m, "CommPort = " + std::string(portName));
    return m;
}

namespace {

// Done also covers a failure the user chose to ignore, so the caller goes on as if the step had
// worked.
enum class StepResult { Done, Abort };

// Calls step until it succeeds, the user ignores the failure, or aborts.
template <typename Step>
StepResult RetryLoop(SerialLink& link, Dialogs& dialogs, std::string_view label,
                     std::string_view name, Step step) {
    for (;;) {
        const int err = step();
        if (err == 0) return StepResult::Done;
        const std::string text = OpenFailureMessage(label, err, link.Io().ErrorText(err), name);
        switch (dialogs.AbortRetryIgnore(kSerialErrorCaption, text)) {
            case Dialogs::Answer::Retry: continue;
            case Dialogs::Answer::Ignore: return StepResult::Done;
            default: return StepResult::Abort;
        }
    }
}

}  // namespace

void OpenPort(SerialLink& link, Dialogs& dialogs, Clock& clock, std::string_view name, int32_t baud,
              int32_t dataBits, int32_t parity, int32_t stopBits, bool& outputPaused) {
    link.LinkState.store(kOffline, std::memory_order_release);
    link.CloseHandle();

    // Declared outside the try block so that the catch block can name the step that was under way.
    std::string_view label;
    try {
        label = "CreateFile";
        PortFd fd = kInvalidPort;
        if (const int err = link.Io().Open(name, fd)) {
            dialogs.ShowError(kSerialErrorCaption,
                              OpenFailureMessage(label, err, link.Io().ErrorText(err), name));
            return;
        }
        // Stored before the next steps so that link.CloseHandle, in abort and in the catch block,
        // has the new descriptor to close.
        link.PortHandle.store(fd, std::memory_order_release);

        auto abort = [&] { link.CloseHandle(); };
        label = "SetupComm";
        if (RetryLoop(link, dialogs, label, name, [&] { return link.Io().Setup(fd); }) ==
            StepResult::Abort)
            return abort();

        // baud is 0 until ParseModeString fills it in. If a failed parse is ignored and it is
        // still 0, PosixPortIo::SetState answers EINVAL and the user is asked again.
        LineSettings settings;
        const std::string mode = ModeString(baud, dataBits, parity, stopBits);
        label = "BuildCommDCB";
        if (RetryLoop(link, dialogs, label, name,
                      [&] { return ParseModeString(mode, settings); }) == StepResult::Abort)
            return abort();

        label = "SetCommState";
        if (RetryLoop(link, dialogs, label, name,
                      [&] { return link.Io().SetState(fd, settings); }) == StepResult::Abort)
            return abort();

        label = "SetCommTimeouts";
        if (RetryLoop(link, dialogs, label, name, [&] { return link.Io().SetTimeouts(fd); }) ==
            StepResult::Abort)
            return abort();
    } catch (...) {
        link.CloseHandle();
        dialogs.ShowError(kSerialErrorCaption, OpenExceptionMessage(label, name));
        return;
    }

    link.StampTimes(clock.NowMs());
    link.PortName.Store(name);
    link.BaudRate.store(baud, std::memory_order_release);
    link.SavedPort = std::string(name);
    link.SavedBaud = baud;
    link.SavedFrame = FrameText(dataBits, parity, stopBits).substr(0, 5);
    // Stored after the details above and with release order: a thread that reads kConnected with
    // acquire order also sees them.
    link.LinkState.store(kConnected, std::memory_order_release);
    outputPaused = false;
}

}  // namespace pelmora
