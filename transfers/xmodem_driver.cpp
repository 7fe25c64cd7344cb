#include "transfers/xmodem_driver.h"

#include "core/message_text.h"
#include "transfers/dialog_options.h"
#include "transfers/text_file.h"

namespace pelmora {

namespace {
constexpr size_t kMaxSend = 255;  // SendString takes at most this much at once

std::string FileMessage(std::string_view head, std::string_view name) {
    std::string line(head);
    line += name;
    return OneLineMessage(line);
}
}  // namespace

bool XmodemDriver::ReadByteTimed(uint8_t& b, uint64_t timeoutMs) {
    b = 0;
    if (rx_.Pop(b)) return true;
    if (timeoutMs == 0) return false;
    const uint64_t start = clock_.NowMs();
    for (;;) {
        pump_.ProcessMessages();
        if (abort_ || serviced_) return false;
        if (rx_.Pop(b)) return true;
        if (clock_.NowMs() - start > timeoutMs) return false;
        AwaitBytes();
    }
}

bool XmodemDriver::WaitForByte(uint8_t value, uint64_t timeoutMs) {
    const uint64_t start = clock_.NowMs();
    for (;;) {
        pump_.ProcessMessages();
        uint8_t b;
        while (clock_.NowMs() - start <= timeoutMs && rx_.Pop(b))
            if (b == value) return true;
        if (abort_ || clock_.NowMs() - start > timeoutMs) return false;
        AwaitBytes();
    }
}

void XmodemDriver::AwaitBytes() {
    if (!arrival_) {
        clock_.SleepMs(1);
        return;
    }
    const int fd = arrival_->Fd();
    if (clock_.WaitMs(1, {&fd, 1})) arrival_->Take();
}

void XmodemDriver::Apply(XmodemOutput& out) {
    if (out.discardInput) rx_.DiscardUnread();
    if (out.dropLeftovers) gaveUp_ = true;
    // The result is not looked at: a block that did not go out is answered by a time-out.
    for (size_t off = 0; off < out.send.size(); off += kMaxSend)
        send_(std::string_view(out.send).substr(off, kMaxSend));
    if (!out.screen.empty()) writeText_(out.screen);
    out.Clear();
}

template <typename Engine>
void XmodemDriver::Step(Engine& engine, const bool& cancel, const uint8_t* first) {
    stepping_ = true;
    XmodemOutput out;
    if (abort_) {
        // The reset: the remote is told at once; the screen it has just cleared stays clear.
        engine.GiveUp(out);
        out.screen.clear();
        Apply(out);
        stepping_ = false;
        return;
    }
    if (cancel) engine.Cancel();  // Ctrl+C may have come while we waited
    // Each byte is applied before the next is taken: a send may empty the ring behind it.
    if (first && !engine.Finished()) {
        engine.Feed(*first, clock_.NowMs(), out);
        Apply(out);
    }
    uint8_t b;
    while (!engine.Finished() && engine.Deadline() != 0 && rx_.Pop(b)) {
        engine.Feed(b, clock_.NowMs(), out);
        Apply(out);
    }
    if (!engine.Finished() && engine.Deadline() != 0) {
        engine.Tick(clock_.NowMs(), out);
        Apply(out);
    }
    stepping_ = false;
}

void XmodemDriver::Service() {
    if (!service_ || stepping_) return;
    service_();
    serviced_ = true;
}

template <typename Engine>
void XmodemDriver::Run(Engine& engine, const bool& cancel) {
    service_ = [this, &engine, &cancel] { Step(engine, cancel, nullptr); };
    // The upload pauses (no deadline) while the driver asks for its file.
    while (!engine.Finished() && engine.Deadline() != 0 && !abort_) {
        const uint64_t now = clock_.NowMs();
        const uint64_t deadline = engine.Deadline();
        serviced_ = false;
        uint8_t b;
        // A byte already waiting is taken even past the deadline, as a timed read would.
        const bool got = ReadByteTimed(b, deadline > now ? deadline - now : 0);
        Step(engine, cancel, got ? &b : nullptr);
    }
    service_ = nullptr;
    if (abort_) Step(engine, cancel, nullptr);
}

XmodemResult XmodemDriver::Upload(FileDialogs& files, Dialogs& dialogs, std::string& fileName,
                                  const bool& cancel) {
    running_ = true;
    abort_ = false;
    gaveUp_ = false;
    XmodemUpload up;
    XmodemOutput out;
    up.Start(clock_.NowMs(), out);
    Apply(out);
    Run(up, cancel);
    if (up.phase() == XmodemUpload::Phase::NeedFile && !abort_) {
        std::string text;
        const bool chosen = files.Execute(kOpenDialog2, fileName);
        if (chosen && !ReadTextLines(fileName, text))
            dialogs.ShowMessage(FileMessage("Exception reading from file ", fileName));
        up.FileChosen(chosen, std::move(text), clock_.NowMs(), out);
        Apply(out);
        Run(up, cancel);
    }
    running_ = false;
    return abort_ ? XmodemResult::Quiet : up.Result();
}

XmodemResult XmodemDriver::Download(FileDialogs& files, Dialogs& dialogs, std::string& fileName,
                                    const bool& cancel) {
    running_ = true;
    abort_ = false;
    gaveUp_ = false;
    XmodemDownload down;
    XmodemOutput out;
    down.Start(clock_.NowMs(), out);
    Apply(out);
    Run(down, cancel);
    if (!abort_ && down.Result() == XmodemResult::Done && files.Execute(kSaveDialog2, fileName) &&
        !SaveFileReplacing(fileName, down.FileText()))
        dialogs.ShowMessage(FileMessage("Exception writing to file ", fileName));
    running_ = false;
    return abort_ ? XmodemResult::Quiet : down.Result();
}

}  // namespace pelmora
