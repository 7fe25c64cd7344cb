#include "serial/connect_command.h"

#include "serial/device_watch.h"
#include "serial/message_codes.h"
#include "serial/open_port.h"

namespace pelmora {

namespace {
constexpr uint64_t kStuckMs = 300;
}  // namespace

void ConnectCommands::MenuItem1AClick(bool fromMenu) {
    const int32_t op = link_.SerialOp.load(std::memory_order_acquire);
    // The heartbeat is read before the clock: a cycle starting in between must not look
    // 2^64 ms old.
    const uint64_t heartbeat = link_.SerialHeartbeat.load(std::memory_order_acquire);
    const uint64_t now = clock_.NowMs();
    if (now > heartbeat && now - heartbeat > kStuckMs) {
        link_.PostPending(kMsgSerialBusy, {}, op, link_.SerialInRead.load(),
                          link_.SerialInWrite.load(), link_.SerialInDevCheck.load());
        return;
    }

    if (link_.SavedPort.empty() || link_.SavedBaud == 0) {
        values_ = ConnectDialogValues{};
        link_.SavedPort.clear();
        link_.SavedBaud = 0;
        link_.SavedFrame = std::string(kDefaultFrame);
    } else {
        values_.DialogPort = link_.SavedPort;
        values_.DialogBaud = link_.SavedBaud;
        // A frame text from a damaged configuration would be taken apart past its end.
        values_.DialogFrame =
            WellFormedFrame(link_.SavedFrame) ? link_.SavedFrame : std::string(kDefaultFrame);
    }

    bool confirmed = false;
    if (!fromMenu && !values_.DialogPort.empty()) {
        // A failed quick reconnect leaves nothing remembered: the next attempt asks.
        link_.SavedPort.clear();
        link_.SavedBaud = 0;
        link_.SavedFrame = std::string(kDefaultFrame);
        confirmed = true;
    } else {
        dialogOpen_ = true;
        try {
            confirmed = runner_.ShowConnectDialog(values_);
        } catch (...) {
            confirmed = false;
        }
        dialogOpen_ = false;
    }
    if (!confirmed) return;

    Frame frame;
    if (!ParseFrame(values_.DialogFrame, frame)) values_.DialogFrame = std::string(kDefaultFrame);
    if (watch_) watch_->WatchFolderOf(values_.DialogPort);
    OpenPort(link_, dialogs_, clock_, values_.DialogPort, values_.DialogBaud, frame.dataBits,
             frame.parity, frame.stopBits, outputPaused_);

    if (link_.Connected()) {
        try {
            link_.Io().Escape(link_.PortHandle.load(std::memory_order_acquire),
                              EscapeFunction::SetDtr);
        } catch (...) {
        }
    }
}

void ConnectCommands::MenuItem1BClick() {
    if (link_.Connected()) link_.ClosePort();
}

}  // namespace pelmora
