#include "serial/connect_command.h"

#include "serial/device_watch.h"
#include "serial/open_port.h"

namespace pelmora {

namespace {
constexpr uint64_t kStuckMs = 300;
constexpr std::string_view kParityLetters = "NOE";
}  // namespace

bool WellFormedFrame(std::string_view f) {
    return f.size() == 5 && f[0] >= '0' && f[0] <= '9' && f[1] == '-' && f[3] == '-' &&
           f[4] >= '0' && f[4] <= '9';
}

void ConnectCommands::MenuItem1AClick(bool fromMenu) {
    const int32_t op = link_.SerialOp.load(std::memory_order_acquire);
    // The heartbeat is read before the clock: a cycle starting in between must not look
    // 2^64 ms old.
    const uint64_t heartbeat = link_.SerialHeartbeat.load(std::memory_order_acquire);
    const uint64_t now = clock_.NowMs();
    if (now > heartbeat && now - heartbeat > kStuckMs) {
        link_.PostPending(11, {}, op, link_.SerialInRead.load(), link_.SerialInWrite.load(),
                          link_.SerialInDevCheck.load());
        return;
    }

    if (link_.SavedPort.empty() || link_.SavedBaud == 0) {
        values = ConnectDialogValues{};
        link_.SavedPort.clear();
        link_.SavedBaud = 0;
        link_.SavedFrame = std::string(kDefaultFrame);
    } else {
        values.DialogPort = link_.SavedPort;
        values.DialogBaud = link_.SavedBaud;
        // A frame text from a damaged configuration would be taken apart past its end.
        values.DialogFrame =
            WellFormedFrame(link_.SavedFrame) ? link_.SavedFrame : std::string(kDefaultFrame);
    }

    bool confirmed = false;
    if (!fromMenu && !values.DialogPort.empty()) {
        // A failed quick reconnect leaves nothing remembered: the next attempt asks.
        link_.SavedPort.clear();
        link_.SavedBaud = 0;
        link_.SavedFrame = std::string(kDefaultFrame);
        confirmed = true;
    } else {
        dialogOpen_ = true;
        try {
            confirmed = runner_.ShowConnectDialog(values);
        } catch (...) {
            confirmed = false;
        }
        dialogOpen_ = false;
    }
    if (!confirmed) return;

    const std::string& f = values.DialogFrame;
    if (!WellFormedFrame(f)) values.DialogFrame = std::string(kDefaultFrame);
    const int32_t dataBits = f[0] - '0';
    const size_t pos = kParityLetters.find(f[2]);
    const int32_t parity = pos == std::string_view::npos ? -1 : static_cast<int32_t>(pos);
    const int32_t stopBits = f[4] - '0';
    if (watch) watch->WatchFolderOf(values.DialogPort);
    OpenPort(link_, dialogs_, clock_, values.DialogPort, values.DialogBaud, dataBits, parity,
             stopBits, outputPaused_);

    if (link_.Link() == 2) {
        try {
            link_.io.Escape(link_.PortHandle.load(std::memory_order_acquire),
                            EscapeFunction::SetDtr);
        } catch (...) {
        }
    }
}

void ConnectCommands::MenuItem1BClick() {
    if (link_.Link() == 2) link_.ClosePort();
}

}  // namespace pelmora
