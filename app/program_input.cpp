/*
 * Carries out hot-key commands by passing them on to the program, its serial link, its screen and
 * its bell. Clearing, pasting, logging and connecting are plain forwards; the rest flips a flag,
 * asks the user or builds a message. Bell volume and pending bells are atomics, changed here
 * without a lock, while the cursor, double-buffering and lamp-test flags are plain fields.
 */
#include "app/program_input.h"

#include <algorithm>

#include "app/program.h"

namespace pelmora {

void InputCommands::EmptyRxRing() {
    program_.ClearOrReset(ClearReset::RingBuffer);
}

void InputCommands::StartBreak() {
    program_.Link.StartBreak();
}

void InputCommands::ClearGraphicsLayer() {
    program_.ClearOrReset(ClearReset::GraphicsLayer);
}

void InputCommands::ClearTextLayer() {
    program_.ClearOrReset(ClearReset::TextLayer);
}

void InputCommands::ResetTerminal() {
    program_.ClearOrReset(ClearReset::ResetTerminal);
}

void InputCommands::ToggleLogging() {
    program_.LogHotKey();
}

void InputCommands::PasteFromClipboard() {
    program_.StartPaste(PasteSource::Clipboard);
}

void InputCommands::CancelPaste() {
    program_.CancelPaste();
}

void InputCommands::ToggleCursorEnabled() {
    Screen& s = program_.Term.screen;
    s.CursorEnabled = !s.CursorEnabled;
    s.CursorMoved = true;  // the block shows or hides on the next tick, not the next blink
}

int InputCommands::BellVolume() const {
    return program_.Bell.BellVolume.load(std::memory_order_relaxed);
}

void InputCommands::ShowBellVolume(int volume) {
    // Clamped while still an int, before the narrowing: 300 is stored as 100, where a bare cast
    // would give 44.
    program_.Bell.BellVolume.store(uint8_t(std::clamp(volume, 0, 100)), std::memory_order_relaxed);
    view_.ShowBellPanel(BellVolumeCaption(volume));
    program_.Status.Panel2Tag = kBellPanelMs;
    // Stored after the volume and with release order, so a reader that acquires this 1 also sees
    // the new volume. It replaces the count instead of adding to it, so stepping the volume
    // quickly doesn't queue up bells.
    program_.Term.screen.BellPending.store(1, std::memory_order_release);  // one sample bell
}

void InputCommands::Signal(LineSignal s) {
    // Indexed by the signal's numeric value, so the order must match LineSignal's enumerators.
    static constexpr EscapeFunction kFunction[] = {EscapeFunction::SetDtr, EscapeFunction::ClrDtr,
                                                   EscapeFunction::SetRts, EscapeFunction::ClrRts};
    SerialLink& link = program_.Link;
    if (link.Link() != kConnected) return;
    // A line that cannot be switched is left as it is; nothing to tell the user.
    try {
        link.Io().Escape(link.PortHandle.load(std::memory_order_acquire), kFunction[int(s)]);
    } catch (...) {
    }
}

bool InputCommands::AskControlString(std::string& text) {
    program_.DialogOpen = true;
    text.clear();
    // Without a query object this yields false, and the text stays empty from the clear above.
    const bool ok = query_ && query_->Ask(kControlStringCaption, kControlStringPrompt, text);
    program_.DialogOpen = false;
    return ok;
}

void InputCommands::PostMessage(int32_t code) {
    program_.Link.PostPending(code, {});
}

void InputCommands::ConnectOrDisconnect() {
    if (program_.Link.Link() == kConnected)
        program_.Disconnect();
    else
        program_.Connect(false);
}

void InputCommands::ToggleDoubleBuffering() {
    program_.DoubleBuffered = !program_.DoubleBuffered;
    dialogs_.ShowMessage(program_.DoubleBuffered ? "\r      Double Buffering is ON      \r"
                                                 : "\r      Double Buffering is OFF      \r");
}

void InputCommands::ToggleLampTest() {
    program_.LampTest = !program_.LampTest;
    dialogs_.ShowMessage(program_.LampTest ? "\r      lamp test is ON      \r"
                                           : "\r      lamp test is OFF      \r");
}

InformationFacts InputCommands::Information() const {
    const Program& p = program_;
    const SerialLink& link = p.Link;
    const uint64_t now = p.clock.NowMs();
    // A stamp can be newer than the now taken above; the unsigned difference would then wrap to a
    // huge number, so it counts as 0. With now 1000, a stamp of 400 gives 600 and one of 1005
    // gives 0.
    auto since = [now](const std::atomic<uint64_t>& stamp) {
        const uint64_t t = stamp.load(std::memory_order_acquire);
        return now >= t ? now - t : 0;
    };
    InformationFacts f;
    f.fontName = p.Font.name;
    f.fontSize = p.Font.size;
    f.fontHeight = p.Font.height;
    f.cellWidth = p.Term.screen.CellWidth;
    f.cellHeight = p.Term.screen.CellHeight;
    f.linkOpen = link.Link() != kOffline;
    f.connectedFor = since(link.ConnectTime);
    f.sinceRx = since(link.LastRxTime);
    f.sinceTx = since(link.LastTxTime);
    f.lastPasteMs = p.LastPasteMs();
    f.serverRunning = p.ConsoleServerRunning();
    f.consoleRingName = p.ConsoleRingName();
    f.buildDate = BuildDate();
    f.buildTime = BuildTime();
    return f;
}

void InputCommands::ShowInformation() {
    dialogs_.ShowMessage(InformationText(Information()));
}

void InputCommands::TestBell() {
    std::atomic<uint8_t>& pending = program_.Term.screen.BellPending;
    uint8_t n = pending.load(std::memory_order_relaxed);
    // Adds one bell up to a limit of 16: 15 becomes 16, and 16 is left alone. A failed exchange
    // reloads n, so the limit is checked again against the current count.
    while (n < 16 && !pending.compare_exchange_weak(n, uint8_t(n + 1), std::memory_order_release))
        ;
}

}  // namespace pelmora
