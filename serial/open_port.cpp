#include "serial/open_port.h"

#include "serial/mode_string.h"

namespace pelmora {

namespace {
constexpr std::string_view kSix = "      ";
}

std::string TrimErrorText(std::string_view t) {
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
    if (!t.empty() && t.back() == '.') t.remove_suffix(1);
    return std::string(t);
}

namespace {
// "\r      Serial I/O error: <label> <what>      \r\r", the message's first line.
std::string Heading(std::string_view label, std::string_view what) {
    std::string m = "\r      Serial I/O error: ";
    m += label;
    m += what;
    m += kSix;
    m += "\r\r";
    return m;
}
// "      CommPort = <port>      \r", the message's last line.
void AppendPortLine(std::string& m, std::string_view portName) {
    m += kSix;
    m += "CommPort = ";
    m += portName;
    m += kSix;
    m += "\r";
}
}  // namespace

std::string OpenFailureMessage(std::string_view label, int err, std::string_view errorText,
                               std::string_view portName) {
    std::string m = Heading(label, " failed");
    m += kSix;
    m += "(" + std::to_string(err) + ")  \"";
    m += TrimErrorText(errorText);
    m += "\"";
    m += kSix;
    m += "\r";
    AppendPortLine(m, portName);
    return m;
}

std::string OpenExceptionMessage(std::string_view label, std::string_view portName) {
    std::string m = Heading(label, " exception");
    AppendPortLine(m, portName);
    return m;
}

namespace {

enum class StepResult { Done, Abort };

// Calls step until it succeeds, the user ignores the failure, or aborts.
template <typename Step>
StepResult RetryLoop(SerialLink& link, Dialogs& dialogs, std::string_view label,
                     std::string_view name, Step step) {
    for (;;) {
        const int err = step();
        if (err == 0) return StepResult::Done;
        const std::string text = OpenFailureMessage(label, err, link.io.ErrorText(err), name);
        switch (dialogs.AbortRetryIgnore(kSerialErrorCaption, text)) {
            case Dialogs::Answer::Retry: continue;
            case Dialogs::Answer::Ignore: return StepResult::Done;
            default: return StepResult::Abort;
        }
    }
}

}  // namespace

void OpenPort(SerialLink& link, Dialogs& dialogs, Clock& clock, std::string_view name, int32_t baud,
              int32_t dataBits, int32_t parity, int32_t stopBits, bool& OutputPaused) {
    link.LinkState.store(0, std::memory_order_release);
    link.CloseHandle();

    std::string_view label;
    try {
        label = "CreateFile";
        PortFd fd = kInvalidPort;
        if (const int err = link.io.Open(name, fd)) {
            dialogs.ShowError(kSerialErrorCaption,
                              OpenFailureMessage(label, err, link.io.ErrorText(err), name));
            return;
        }
        link.PortHandle.store(fd, std::memory_order_release);

        auto abort = [&] { link.CloseHandle(); };
        label = "SetupComm";
        if (RetryLoop(link, dialogs, label, name, [&] { return link.io.Setup(fd); }) ==
            StepResult::Abort)
            return abort();

        LineSettings settings;
        const std::string mode = ModeString(baud, dataBits, parity, stopBits);
        label = "BuildCommDCB";
        if (RetryLoop(link, dialogs, label, name,
                      [&] { return ParseModeString(mode, settings); }) == StepResult::Abort)
            return abort();

        label = "SetCommState";
        if (RetryLoop(link, dialogs, label, name, [&] { return link.io.SetState(fd, settings); }) ==
            StepResult::Abort)
            return abort();

        label = "SetCommTimeouts";
        if (RetryLoop(link, dialogs, label, name, [&] { return link.io.SetTimeouts(fd); }) ==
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
    link.LinkState.store(2, std::memory_order_release);
    OutputPaused = false;
}

}  // namespace pelmora
