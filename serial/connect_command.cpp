#include "serial/connect_command.h"

#include "serial/deferred_messages.h"
#include "serial/device_watch.h"
#include "serial/message_codes.h"
#include "serial/open_port.h"

namespace pelmora {

namespace {
constexpr uint64_t kStuckMs = 300;
// The retries after a change of device nodes: once a second for ten seconds.
constexpr uint64_t kRetryMs = 1000;
constexpr int kRetries = 10;

// A reconnect by itself asks the user nothing: a port that is back but not ready yet (its
// permissions not set, another program probing it) is tried again, quietly.
class QuietDialogs final : public Dialogs {
  public:
    void ShowMessage(std::string_view) override {}
    void ShowError(std::string_view, std::string_view) override {}
    void ShowWarning(std::string_view, std::string_view) override {}
    Answer AbortRetryIgnore(std::string_view, std::string_view) override { return Answer::Abort; }
};

void ForgetRemembered(SerialLink& link) {
    link.SavedPort.clear();
    link.SavedBaud = 0;
    link.SavedFrame = std::string(kDefaultFrame);
}

// A path is never among the ports the system lists, so it can only have been typed.
bool IsPath(const std::string& port) {
    return port.find('/') != std::string::npos;
}
}  // namespace

bool ConnectCommands::SerialBusy() {
    const int32_t op = link_.SerialOp.load(std::memory_order_acquire);
    // The heartbeat is read before the clock: a cycle starting in between must not look
    // 2^64 ms old.
    const uint64_t heartbeat = link_.SerialHeartbeat.load(std::memory_order_acquire);
    const uint64_t now = clock_.NowMs();
    if (now > heartbeat && now - heartbeat > kStuckMs) {
        link_.PostPending(kMsgSerialBusy, {}, op, link_.SerialInRead.load(),
                          link_.SerialInWrite.load(), link_.SerialInDevCheck.load());
        return true;
    }
    return false;
}

void ConnectCommands::TakeRememberedValues() {
    if (link_.SavedPort.empty() || link_.SavedBaud == 0) {
        values_ = ConnectDialogValues{};
        ForgetRemembered(link_);
    } else {
        values_.DialogPort = link_.SavedPort;
        values_.DialogBaud = link_.SavedBaud;
        // A frame text from a damaged configuration would be taken apart past its end.
        values_.DialogFrame =
            WellFormedFrame(link_.SavedFrame) ? link_.SavedFrame : std::string(kDefaultFrame);
        values_.DialogPortTyped =
            (openTyped_ && link_.SavedPort == open_.DialogPort) || IsPath(link_.SavedPort);
    }
}

void ConnectCommands::Connect(bool fromMenu) {
    if (SerialBusy()) return;
    TakeRememberedValues();

    bool confirmed = false;
    if (!fromMenu && !values_.DialogPort.empty()) {
        // A failed quick reconnect leaves nothing remembered: the next attempt asks.
        ForgetRemembered(link_);
        confirmed = true;
    } else {
        dialogOpen_ = true;
        inDialog_ = true;
        try {
            confirmed = runner_.ShowConnectDialog(values_);
        } catch (...) {
            confirmed = false;
        }
        inDialog_ = false;
        dialogOpen_ = false;
    }
    if (!confirmed) return;
    waiting_ = false;  // the user's own choice from now on
    Connect();
}

void ConnectCommands::ConnectTo(const std::string& port, int32_t baud, const std::string& frame) {
    if (SerialBusy()) return;
    TakeRememberedValues();
    values_.DialogPort = port;
    values_.DialogPortTyped = true;
    if (baud > 0)
        values_.DialogBaud = baud;
    else if (values_.DialogBaud <= 0)
        values_.DialogBaud = kDefaultBaud;
    if (!frame.empty()) values_.DialogFrame = frame;
    waiting_ = false;
    Connect();
}

void ConnectCommands::Connect() {
    Frame frame;
    if (!ParseFrame(values_.DialogFrame, frame)) values_.DialogFrame = std::string(kDefaultFrame);
    if (watch_) watch_->WatchFolderOf(values_.DialogPort);
    OpenPort(link_, dialogs_, clock_, values_.DialogPort, values_.DialogBaud, frame.dataBits,
             frame.parity, frame.stopBits, outputPaused_);
    if (!link_.Connected()) return;
    open_ = values_;
    openTyped_ = values_.DialogPortTyped;
    RaiseDtr();
}

void ConnectCommands::RaiseDtr() {
    try {
        link_.Io().Escape(link_.PortHandle.load(std::memory_order_acquire), EscapeFunction::SetDtr);
    } catch (...) {
    }
}

void ConnectCommands::Disconnect() {
    waiting_ = false;
    if (link_.Connected()) link_.ClosePort();
}

void ConnectCommands::ReconnectStep() {
    if (!waiting_) {
        // Only the serial thread's "port gone" starts a wait: a link the user closed, or one
        // that failed with its device still there, stays closed.
        if (!watch_ || link_.Connected() || open_.DialogPort.empty() ||
            link_.PendingMessage.load(std::memory_order_acquire) != kErrDeviceGone)
            return;
        waiting_ = true;
        tryNow_ = true;
        watch_->NodesChanged.store(0, std::memory_order_release);
    }
    if (link_.Connected()) {  // connected meanwhile by other means
        waiting_ = false;
        return;
    }
    // Not behind the connect dialog: its OK would open a port over a live link, and its Ctrl
    // wait for a board's reset would find the port taken. A change seen meanwhile keeps.
    if (inDialog_) return;
    const bool changed = watch_->NodesChanged.exchange(0, std::memory_order_acq_rel) != 0;
    const uint64_t now = clock_.NowMs();
    if (changed || tryNow_)
        retriesLeft_ = kRetries;
    else if (retriesLeft_ > 0 && now >= retryAtMs_)
        --retriesLeft_;
    else
        return;
    tryNow_ = false;
    retryAtMs_ = now + kRetryMs;
    // The port's folder may itself have gone and come back (/dev/serial/by-id goes with the
    // last device in it): the nearest folder that exists is watched.
    watch_->WatchFolderOf(open_.DialogPort);
    Frame frame;
    if (!ParseFrame(open_.DialogFrame, frame)) frame = Frame{};
    QuietDialogs quiet;
    OpenPort(link_, quiet, clock_, open_.DialogPort, open_.DialogBaud, frame.dataBits, frame.parity,
             frame.stopBits, outputPaused_);
    if (!link_.Connected()) return;
    waiting_ = false;
    RaiseDtr();
    // The "port gone" box, if still up, no longer holds, and being modal it keeps the keys
    // from the board that is back.
    const int32_t noArgs[4] = {};
    dialogs_.CloseWarning(kSerialErrorCaption,
                          DeferredMessageText(kErrDeviceGone, open_.DialogPort, noArgs, ""));
}

}  // namespace pelmora
