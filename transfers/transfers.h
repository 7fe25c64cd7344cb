// The transfers as the program core holds them: the paste engine, the XMODEM driver and the
// log, behind the Timer3 tick and the menu and key handlers that reach them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/byte_ring.h"
#include "core/clipboard.h"
#include "core/file_dialogs.h"
#include "core/host.h"
#include "pipeline/receive_pump.h"
#include "serial/wakeup.h"
#include "terminal/screen.h"
#include "transfers/log_file.h"
#include "transfers/paste_engine.h"
#include "transfers/xmodem_driver.h"

namespace pelmora {

// The window's Timer3, which the transfers stop while XMODEM runs and speed up while pasting.
class Timer3Control {
  public:
    virtual ~Timer3Control() = default;
    virtual void SetTimer3(bool enabled, int intervalMs) = 0;
};

enum class PasteSource { Clipboard, TextFile };

struct TransfersSetup {
    Clock& clock;
    MessagePump& pump;
    RxRing& rx;
    PasteLink link;
    SendFunction send;
    Screen& screen;
    ReceivePump& receivePump;  // the XMODEM request flags
    bool& xmodemCancel;        // set by Ctrl+C
    FileDialogs& files;
    Dialogs& dialogs;
    Clipboard* clipboard;  // null: the clipboard never holds text
    Timer3Control* timer3;
    std::function<void(int32_t)> postMessage;  // the deferred messages
    Wakeup* rxWake = nullptr;                  // given when received bytes are in rx
};

class Transfers {
  public:
    explicit Transfers(const TransfersSetup& s);

    // Timer3: a requested XMODEM transfer, otherwise one paste step.
    void Timer3Timer();

    // "paste" > "from clipboard" / "from text file" (and the paste hot key, from clipboard).
    void StartPaste(PasteSource from);
    // "CANCEL paste".
    void CancelPaste() { paste.Cancel(); }

    // The full reset: the paste ends, a transfer running under it ends, no request stays set.
    // (The log is stopped by the reset itself.)
    void OnResetScreen();
    // Shut-down: the log is closed.
    void Shutdown() { log.StopLog(); }

    bool Pasting() const { return paste.Running(); }
    bool TransferRunning() const { return xmodem.Running(); }

    PasteEngine paste;
    XmodemDriver xmodem;
    LogControl log;
    std::string OpenDialog1FileName;  // the paste file
    std::string OpenDialog2FileName;  // the upload
    std::string SaveDialog2FileName;  // the download

  private:
    void SetTimer3(bool enabled, int interval);

    ReceivePump& receivePump_;
    bool& xmodemCancel_;
    FileDialogs& files_;
    Dialogs& dialogs_;
    Clipboard* clipboard_;
    Timer3Control* timer3_;
    int interval_ = PasteEngine::kIdleInterval;
};

}  // namespace pelmora
