#include "app/program.h"

#include <algorithm>

#include "serial/deferred_messages.h"
#include "serial/device_watch.h"
#include "serial/serial_thread.h"
#include "sound/check_thread.h"

namespace pelmora {

std::unique_ptr<DeviceWatch> RunningParts::WatchDevices(std::atomic<uint8_t>& deviceChanged) {
    return std::make_unique<DeviceWatch>(deviceChanged, DeviceWatch::DeviceFolders());
}

std::unique_ptr<TSerialThread> RunningParts::StartSerialThread(SerialLink& link) {
    auto thread = std::make_unique<TSerialThread>(link);
    thread->Start();
    return thread;
}

std::unique_ptr<TCheckThread> RunningParts::StartCheckThread(std::atomic<uint8_t>& bellPending,
                                                             const BellSettings& bell, Clock& clock,
                                                             SoundPlayer& player) {
    auto thread = std::make_unique<TCheckThread>(bellPending, bell, clock, player);
    thread->Start();
    return thread;
}

Program::Program(ProgramServices services, ProgramView& view)
    : clock(services.clock),
      ConfigFilePath(std::move(services.configFilePath)),
      PaletteFilePath(std::move(services.paletteFilePath)),
      Link(clock, services.io ? *services.io : DefaultPortIo()),
      Send(Link),
      Outgoing(services.sendTap ? services.sendTap->Over(Send) : Send),
      Term(clock, Link.Rx(), Outgoing, &services.dialogs),
      StatusPort(Link),
      Status(clock, Term.screen, Term.pump, services.keys, StatusPort),
      Keys(clock, Term.screen, Term.pump, Outgoing, Link.LastRxTime, Link.LastTxTime),
      Connection(Link, services.dialogs, clock, services.connectDialog, Term.pump.OutputPaused,
                 DialogOpen),
      Trace(services.console ? DiagTrace(services.console->time) : DiagTrace()),
      Transfer({clock,
                services.pump,
                Link.Rx(),
                {Link.LinkState, Link.BaudRate, Link.LastRxTime, Link.LastEscTime,
                 Link.EchoLinesPending},
                [this](std::string_view s) { return Outgoing.SendString(s); },
                Term.screen,
                Term.pump,
                Keys.XmodemCancel,
                services.files ? *services.files : noFiles_,
                services.dialogs,
                services.clipboard,
                this,
                [this](int32_t code) { Link.PostPending(code, ""); },
                &Link.RxWake}),
      Commands(*this, view, services.dialogs, services.query),
      Hot(Term.pump, Outgoing, Commands),
      MouseInput(Term.screen, Term.vt, Term.pump, Keys, Outgoing, services.dialogs),
      Select(Term.screen, Keys, view),
      view_(view),
      dialogs_(services.dialogs),
      pump_(services.pump),
      glyphs_(&services.font.glyphs),
      textWidth_(services.font.textWidth),
      textHeight_(services.font.textHeight),
      fonts_(services.fonts),
      player_(services.player),
      parts_(services.parts),
      config_(services.config) {
    Term.pump.SetHooks(this);
    Term.vt.LastEscTime = &Link.LastEscTime;  // one stamp: escapes and connects both set it
    Link.RxDumpSink.store(&Trace, std::memory_order_release);
    Term.vt.trace = &Trace;
    Term.gfx.trace = &Trace;
    if (services.console)
        Console = std::make_unique<ConsoleServerLink>(Trace, clock, dialogs_, *services.console);
    Send.pastePos = &Transfer.paste.PastePos;  // keys and answers keep out of a paste
    Keys.SetHotKeys(&Hot);
}

Program::~Program() {
    // The bell thread plays through the player, the serial thread fills the link's rings.
    checkThread_.reset();
    serialThread_.reset();
    watch_.reset();
}

// ---- Start-up ----

void Program::StartUp() {
    NameTheWindow();
    LoadSettings();
    MeasureTheCell();
    view_.CreateControls();
    Status.Image1Width = kCols * Term.screen.CellWidth;
    ClearTheScreen();
    HideUntilFadeIn();
    WatchDevices();
    StartThreads();
}

// The title is also the name the configuration is found under, so it comes first.
void Program::NameTheWindow() {
    view_.ApplyCaption(kTitle, kTitle);
}

// The configuration, else the default palette; then the palette file.
void Program::LoadSettings() {
    Settings s = CurrentSettings();
    if (!config_.Load({ConfigFilePath, PaletteFilePath}, s))
        ConfigKept = config_.Unreadable(ConfigFilePath);
    TakeSettings(s);
}

// The cell in the screen font, with the slashed zero and the glyph placement.
void Program::MeasureTheCell() {
    Term.Configure(CurrentSettings(), OpenFont());
}

ScreenFont Program::OpenFont() {
    if (fonts_) {
        const ScreenFont f = fonts_->Open(Font);
        glyphs_ = &f.glyphs;
        textWidth_ = f.textWidth;
        textHeight_ = f.textHeight;
    }
    return {*glyphs_, textWidth_, textHeight_};
}

// A cleared screen, an empty hidden graphics layer, the cursor home.
void Program::ClearTheScreen() {
    Screen& s = Term.screen;
    GraphicsLayer& g = Term.graphics;
    s.ClearArea(1, 1, kCols, kRows);
    g.GfxInk(255, 0, 0, 1);
    g.GfxClear(0, 0, g.GfxWidth(), g.GfxHeight());
    g.Visible = false;
    s.MoveCursor(1, 1);
}

void Program::HideUntilFadeIn() {
    AlphaBlend = true;
    SetOpacity(0);
}

void Program::WatchDevices() {
    watch_ = parts_.WatchDevices(Link.DeviceChanged);
    Connection.SetDeviceWatch(watch_.get());
}

// Last: the threads use the rings, the screen and the bell that the steps above made ready.
void Program::StartThreads() {
    serialThread_ = parts_.StartSerialThread(Link);
    checkThread_ = parts_.StartCheckThread(Term.screen.BellPending, Bell, clock, player_);
}

// ---- Application events ----

void Program::Activate() {
    if (FirstActivation) {
        FirstActivation = false;
        view_.HideBellPanel();
        // Every time stamp starts now.
        const uint64_t now = clock.NowMs();
        Link.StampAll(now);
        PasteEngine& paste = Transfer.paste;
        paste.PasteStartTime = paste.PasteLastTime = paste.PasteCRTime = now;
        Term.pump.LastKeyTime = now;
        Term.pump.LastIdleTime = now;
        view_.StartTimers();
        timer1Ms_ = kTimer1Interval;
    }
    AppActive = true;
    Hurry();
}

void Program::Deactivate() {
    AppActive = false;
    Hurry();
}

void Program::Idle() {
    Term.pump.LastIdleTime = clock.NowMs();
    loopWaited_ = true;
}

// The loop is told idle before it waits, not after. While Timer1 slept nothing of ours ran in
// the wait, so the loop was idle until now: a stamp from before a long wait would make the
// idle check take the quiet for a loop too busy to tick.
void Program::WokeFromWait() {
    if (loopWaited_ && timer1Ms_ > kTimer1Interval) Term.pump.LastIdleTime = clock.NowMs();
    loopWaited_ = false;
}

// ---- Timers ----

void Program::ReceiveTick() {
    WokeFromWait();
    lastTickMs_ = clock.NowMs();
    // Also while the "port gone" message is showing: the board's return needs no click.
    Connection.ReconnectStep();
    // A transfer waits inside Timer3; a menu or box opened meanwhile runs a loop of its own.
    Transfer.xmodem.Service();
    tickRan_ = Term.pump.Tick();
    if (tickRan_) {
        RepaintIfChanged();
        RingPendingBell();
    }
    const int wait = Timer1Wait();
    if (wait != timer1Ms_ || wait != kTimer1Interval) view_.SetTimer1(wait);
    timer1Ms_ = wait;
}

int Program::Timer1Wait() const {
    const ReceivePump& pump = Term.pump;
    const bool counting = FadeIn || AlphaBlend || Link.BreakTimer != -1 || pump.XmodemWatch != 0 ||
                          pump.ScrollUpRequest;
    const bool working = !tickRan_ || Term.screen.CursorMoved || pump.XmodemRequest ||
                         pump.DroppingLeftovers() || Transfer.Pasting() ||
                         Transfer.TransferRunning() || (!pump.OutputPaused && !Link.Rx().Empty());
    if (counting || working) return kTimer1Interval;
    return std::clamp(Status.NextChangeMs(lastInputs_), kTimer1Interval, kTimer1Longest);
}

// Never sooner than one interval after the last tick, so a stream of events ticks no more
// often than before; never a whole interval from now, which would show each byte and key on
// the status bar a tick late.
void Program::Hurry() {
    if (timer1Ms_ <= kTimer1Interval) return;
    WokeFromWait();  // the event that hurries ended the wait; the tick may come before Idle
    const uint64_t since = ElapsedMs(clock.NowMs(), lastTickMs_);
    timer1Ms_ = since >= uint64_t(kTimer1Interval) ? 0 : kTimer1Interval - int(since);
    view_.SetTimer1(timer1Ms_);
}

// A requested XMODEM transfer (the whole of it, messages pumped meanwhile), else a paste step.
void Program::TransferTick() {
    Transfer.Timer3Timer();
    RepaintIfChanged();
}

void Program::BytesArrived() {
    Link.RxWake.Take();
    if (FirstActivation || destroyed_) return;
    WokeFromWait();
    Hurry();  // the status bar shows the byte and the time
    if (!Term.pump.Arrived()) return;
    RepaintIfChanged();
    RingPendingBell();
}

int32_t Program::ShowDeferredMessage() {
    Connection.ReconnectStep();  // sees the "port gone" code before it is taken
    const int32_t code = pelmora::Timer4Timer(Link, dialogs_, Transfer.log.SaveDialog1FileName);
    if (code != 0) Hurry();  // the link may have closed with it
    return code;
}

void Program::RepaintIfChanged() {
    const ScreenDamage damage = Term.Damage();
    if (!damage.Empty()) view_.Repaint(damage);
}

// Character output and the hot keys only count bells; the bell thread sleeps until told.
void Program::RingPendingBell() {
    if (checkThread_ && Term.screen.BellPending.load(std::memory_order_acquire) != 0)
        checkThread_->Ring();
}

void Program::StatusWork() {
    FadeInStep();
    StatusInputs in;
    ReadLinkInputs(Link, in);
    in.LastEscTime = Link.LastEscTime.load(std::memory_order_acquire);
    in.LastKeyCode = Keys.LastKeyCode;
    in.LampTest = LampTest;
    in.AppActive = AppActive;
    in.DialogOpen = DialogOpen;
    in.PastePos = uint32_t(Transfer.paste.PastePos);
    in.PasteLen = uint32_t(Transfer.paste.PasteLen);
    Status.Tick(in);
    lastInputs_ = in;
    Link.BreakTick(kTimer1Interval);
    view_.ApplyStatus(Status.View);
}

void Program::PlaceCursorBlock(int left, int top) {
    view_.PlaceCursorBlock(left, top);
}

// Invisible for the first ticks, then brighter each tick until opaque.
void Program::FadeInStep() {
    if (!FadeIn) return;
    if (FadeDelay < 0)
        FadeDelay += kTimer1Interval;
    else
        SetOpacity(AlphaBlendValue + kFadeInStep);
    if (AlphaBlendValue == 255) {
        AlphaBlend = false;
        SetOpacity(255);
        FadeIn = false;
    }
}

void Program::SetOpacity(int value) {
    AlphaBlendValue = std::clamp(value, 0, 255);
    view_.ApplyOpacity(AlphaBlend, AlphaBlendValue);
}

// ---- Menu and keys ----

void Program::Connect(bool fromMenu) {
    Hurry();
    Connection.Connect(fromMenu);
    Hurry();  // after the dialog: the caption and lamps of the new link, the picture gone
}

void Program::Disconnect() {
    Hurry();
    Connection.Disconnect();
}

void Program::ClearOrReset(ClearReset item) {
    Hurry();
    Screen& s = Term.screen;
    switch (item) {
        case ClearReset::GraphicsLayer: Term.graphics.ClearAndHide(); break;
        case ClearReset::TextLayer: s.ClearArea(1, 1, kCols, kRows); break;
        case ClearReset::RingBuffer: Link.Rx().DiscardUnread(); break;
        case ClearReset::ResetTerminal: ResetTerminal(); break;
    }
    RepaintIfChanged();
}

void Program::SelectDiagnostics(int32_t mode) {
    Hurry();
    if (Console) Console->SelectMode(mode);
}

std::string Program::ConsoleServerInfo() const {
    if (Console) return Console->InfoLines();
    return ConsoleServerLink::NoServerLines();
}

PopupMenuState Program::MenuState() const {
    return pelmora::PopupMenu1Popup({.LinkState = Link.Link(),
                                     .Logging = Term.screen.Logging,
                                     .PastePos = Send.PastePos(),
                                     .DiagMode = DiagMode()});
}

void Program::ResetTerminal() {
    Screen& s = Term.screen;
    if (s.Logging) {
        s.Logging = false;
        if (s.Log) s.Log->Close();
    }
    Link.HoldAndEmptyRings(pump_);
    Transfer.OnResetScreen();
    Term.Reset(ResetKind::Full);
}

void Program::KeyDown(uint16_t& key, ShiftState shift) {
    Hurry();  // the echo, the key code, Caps Lock's colour, a hot key's lamp or panel
    Keys.KeyDown(key, shift);
    RepaintIfChanged();  // the offline echo
    RingPendingBell();
}

void Program::KeyPress(char& key) {
    Hurry();
    Keys.KeyPress(key);
    RepaintIfChanged();
    RingPendingBell();
}

void Program::KeyUp(uint16_t& key, ShiftState shift) {
    Hurry();
    Keys.KeyUp(key, shift);
    Hurry();  // after a hot key's box or dialog
    RepaintIfChanged();
    RingPendingBell();
}

void Program::MouseMove(MouseSender sender, ShiftState shift, int x, int y) {
    Hurry();
    MouseInput.MouseMove(sender, shift, x, y);
}

void Program::MouseDown(MouseSender sender, MouseButton button, ShiftState shift, int x, int y) {
    Hurry();
    MouseInput.MouseDown(sender, button, shift, x, y);
}

void Program::MouseUp(MouseSender sender, MouseButton button, ShiftState shift, int x, int y) {
    Hurry();
    MouseInput.MouseUp(sender, button, shift, x, y);
}

bool Program::MouseWheel(ShiftState shift, int delta) {
    Hurry();
    return MouseInput.Wheel(shift, delta);
}

// ---- Shut-down ----

void Program::ShutDown() {
    if (destroyed_) return;
    destroyed_ = true;
    Connection.StopWaiting();
    StopTheTimers();
    StopLogging();
    SaveConfig();
    CloseLog();
    Link.ClosePort();  // offline first, then the hand-over to the serial thread
    FadeOut();
    clock.SleepMs(kFinalSleepMs);
}

void Program::EndWithoutDisplay(ConfigStore& config) {
    if (destroyed_) return;
    destroyed_ = true;
    StopLogging();
    config.SaveConfig(ConfigFilePath, *this);
    CloseLog();
    Link.ClosePort();
    Console.reset();  // unlinks the shared block
}

// No tick or deferred message may run into a window that is closing.
void Program::StopTheTimers() {
    view_.StopTimers();
}

// Nothing more goes into the log or the trace.
void Program::StopLogging() {
    Term.screen.Logging = false;
    Trace.DiagMode.store(kDiagOff, std::memory_order_release);
}

void Program::SaveConfig() {
    config_.SaveConfig(ConfigFilePath, *this);
}

// Flushed and closed, errors ignored.
void Program::CloseLog() {
    if (Term.screen.Log) Term.screen.Log->Close();
}

// A step down every round, with the window's events handled between steps.
void Program::FadeOut() {
    AlphaBlend = true;
    do {
        const uint64_t noted = clock.NowMs();
        SetOpacity(AlphaBlendValue - kFadeOutStep);
        while (clock.NowMs() - noted <= uint64_t(kFadeOutRoundMs)) {
            pump_.ProcessMessages();
            clock.SleepMs(1);
        }
    } while (AlphaBlendValue > 0);
}

}  // namespace pelmora
