/*
 * Drives pastes and XMODEM transfers from one timer and feeds them from dialogs and the clipboard.
 * A tick steps the paste or, when the receive pump holds an XMODEM request, runs the whole
 * transfer before it returns. Starting a paste just fills the engine; later ticks send it.
 */
#include "transfers/transfers.h"

#include "transfers/dialog_options.h"
#include "transfers/text_file.h"

namespace pelmora {

Transfers::Transfers(const TransfersSetup& s)
    : paste(s.clock, s.link, s.send),
      xmodem(
          s.rx, s.clock, s.pump, s.send,
          [&screen = s.screen](std::string_view t) { screen.WriteText(t); }, s.rxWake),
      log(s.screen, s.files, s.postMessage),
      receivePump_(s.receivePump),
      xmodemCancel_(s.xmodemCancel),
      files_(s.files),
      dialogs_(s.dialogs),
      clipboard_(s.clipboard),
      timer3_(s.timer3) {}

void Transfers::SetTimer3(bool enabled, int interval) {
    // Kept even without a timer: the tick compares it with the engine's wish, such as 15 ms
    // against 300 when a paste begins.
    interval_ = interval;
    if (timer3_) timer3_->SetTimer3(enabled, interval);
}

void Transfers::Timer3Timer() {
    ReceivePump& p = receivePump_;
    if (!p.XmodemRequest) {
        paste.Step();
        if (paste.Timer3Interval != interval_) SetTimer3(true, paste.Timer3Interval);
        return;
    }
    // No tick may start the transfer again while it waits inside this one.
    SetTimer3(false, interval_);
    p.XmodemRequest = false;
    xmodemCancel_ = false;
    if (p.XmodemRecvRequest) {
        xmodem.Upload(files_, dialogs_, OpenDialog2FileName, xmodemCancel_);
        p.XmodemRecvRequest = false;
        // An aborted upload takes a download requested with it along.
        if (xmodem.Aborted()) p.XmodemSendRequest = false;
    }
    if (p.XmodemSendRequest) {
        xmodem.Download(files_, dialogs_, SaveDialog2FileName, xmodemCancel_);
        p.XmodemSendRequest = false;
    }
    if (xmodem.GaveUp()) p.DropLeftovers(xmodem::kLeftoverQuietMs);
    SetTimer3(true, interval_);
}

void Transfers::StartPaste(PasteSource from) {
    if (paste.Running()) return;
    std::string text;
    if (from == PasteSource::Clipboard) {
        if (!clipboard_ || !clipboard_->Text(text)) text.clear();
    } else if (files_.Execute(kOpenDialog1, OpenDialog1FileName)) {
        ReadTextLines(OpenDialog1FileName, text);  // an unreadable file gives no text
    }
    // Empty text, as after a cancelled dialog, starts nothing.
    paste.Start(std::move(text));
}

void Transfers::OnResetScreen() {
    paste.Cancel();
    if (xmodem.Running()) xmodem.Abort();
    ReceivePump& p = receivePump_;
    p.XmodemRequest = false;
    // A transfer still running sits in Timer3Timer further up the stack, which clears these two
    // flags once it returns.
    if (!xmodem.Running()) {
        p.XmodemRecvRequest = false;
        p.XmodemSendRequest = false;
    }
}

}  // namespace pelmora
