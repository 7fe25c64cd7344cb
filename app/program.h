// Program: everything the terminal is apart from its windows. The link and its threads, the
// device watch, the composed terminal, the keyboard, the status bar's decisions, the bell, the
// deferred messages and the connect commands, with the main window's life cycle, its timer
// steps and its menu actions. The Qt window, the headless tool and the tests each build one and
// give it the platform through the interfaces below; the window only shows what it decides.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/program_input.h"
#include "app/status_bar.h"
#include "core/bitmap.h"
#include "core/clipboard.h"
#include "core/file_dialogs.h"
#include "core/host.h"
#include "diagnostics/console_platform.h"
#include "diagnostics/console_server_link.h"
#include "diagnostics/diag_trace.h"
#include "input/hot_keys.h"
#include "input/input_query.h"
#include "input/key_states.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/popup_menu.h"
#include "input/select_view.h"
#include "pipeline/terminal.h"
#include "serial/connect_command.h"
#include "serial/link_send.h"
#include "serial/serial_link.h"
#include "settings/font_choice.h"
#include "settings/font_description.h"
#include "settings/settings.h"
#include "settings/startup_settings.h"
#include "sound/bell.h"
#include "sound/sound_player.h"
#include "terminal/text_layer.h"
#include "transfers/transfers.h"

namespace pelmora {

class DeviceWatch;
class TSerialThread;
class TCheckThread;
class Program;

// What the program asks of its window. Each call is a fact the window shows; none asks it to
// decide anything. The headless tool shows nothing (HeadlessView below).
class ProgramView : public InputView {
  public:
    virtual ~ProgramView() = default;
    // The controls around the measured cell: labels, frame, layers, menu and fixed geometry.
    virtual void CreateControls() = 0;
    virtual void StartTimers() = 0;  // Timer1, Timer3 and Timer4
    virtual void StopTimers() = 0;
    virtual void ApplyOpacity(bool alphaBlend, int value) = 0;  // value 0 (invisible) .. 255
    virtual void ApplyCaption(const std::string& caption, const std::string& title) = 0;
    virtual void ApplyStatus(const StatusView& view) = 0;  // only what changed is marked
    virtual void PlaceCursorBlock(int left, int top) = 0;
    virtual void HideBellPanel() = 0;  // Panel2
    // The composed picture changed in these rows; the next Compose brings them up to date.
    virtual void Repaint(const ScreenDamage& damage) = 0;
    // Timer1 waits this long for its next tick (restarted from now), longer than its interval
    // only while nothing is due sooner.
    virtual void SetTimer1(int /*intervalMs*/) {}
    // Timer3 stops while an XMODEM transfer runs and ticks faster while a paste does.
    virtual void SetTimer3(bool /*enabled*/, int /*intervalMs*/) {}
    // The cell changed size and both layers with it: the frame, the layers, the cursor block
    // and the window follow, the window keeping its position.
    virtual void ResizeToCell() {}
};

// Shows nothing; keeps Timer3's setting for the loop that runs the timers in its place.
class HeadlessView final : public ProgramView {
  public:
    void CreateControls() override {}
    void StartTimers() override {}
    void StopTimers() override {}
    void ApplyOpacity(bool, int) override {}
    void ApplyCaption(const std::string&, const std::string&) override {}
    void ApplyStatus(const StatusView&) override {}
    void PlaceCursorBlock(int, int) override {}
    void HideBellPanel() override {}
    void Repaint(const ScreenDamage&) override {}
    void SetTimer3(bool enabled, int intervalMs) override {
        Timer3Enabled = enabled;
        Timer3Interval = intervalMs;
    }
    bool Timer3Enabled = true;
    int Timer3Interval = PasteEngine::kIdleInterval;
};

// The parts that run on their own: the device watch and the two worker threads. The window and
// the tool take RunningParts; tests that drive every step themselves give none.
class ProgramParts {
  public:
    virtual ~ProgramParts() = default;
    // Raises deviceChanged when device nodes come and go; null: nothing watches.
    virtual std::unique_ptr<DeviceWatch> WatchDevices(std::atomic<uint8_t>& deviceChanged) = 0;
    // Started threads; null: the caller runs their cycles itself, or not at all.
    virtual std::unique_ptr<TSerialThread> StartSerialThread(SerialLink& link) = 0;
    virtual std::unique_ptr<TCheckThread> StartCheckThread(std::atomic<uint8_t>& bellPending,
                                                           const BellSettings& bell, Clock& clock,
                                                           SoundPlayer& player) = 0;
};

class RunningParts final : public ProgramParts {
  public:
    std::unique_ptr<DeviceWatch> WatchDevices(std::atomic<uint8_t>& deviceChanged) override;
    std::unique_ptr<TSerialThread> StartSerialThread(SerialLink& link) override;
    std::unique_ptr<TCheckThread> StartCheckThread(std::atomic<uint8_t>& bellPending,
                                                   const BellSettings& bell, Clock& clock,
                                                   SoundPlayer& player) override;
};

// Where the settings are kept between runs: the configuration file and the palette file.
class ConfigStore {
  public:
    virtual ~ConfigStore() = default;
    // Start-up's reading into s, which holds the settings in force: the configuration, then
    // the palette file. False when the configuration was not read whole.
    virtual bool Load(const StartupPaths& paths, Settings& s) = 0;
    // After a Load that failed: something is at the path that could not be read, which the
    // save must then leave as it is. None by default.
    virtual bool Unreadable(const std::string& /*path*/) const { return false; }
    virtual void SaveConfig(const std::string& path, const Program& program) = 0;
};

// Opens the font a configuration or the font dialog describes.
class ScreenFonts {
  public:
    virtual ~ScreenFonts() = default;
    // Valid until the next call.
    virtual ScreenFont Open(const FontDescription& font) = 0;
};

// Put in front of the link's send path by a platform that wants to see what goes out (the
// headless tool reports it); it hands back the path keys, answers and uploads then take.
class SendTap {
  public:
    virtual ~SendTap() = default;
    virtual SendPath& Over(SendPath& link) = 0;
};

// The platform, as the program sees it.
struct ProgramServices {
    Clock& clock;
    Dialogs& dialogs;
    MessagePump& pump;
    ScreenFont font;
    SoundPlayer& player;
    KeyStates& keys;
    ConnectDialogRunner& connectDialog;
    ProgramParts& parts;
    ConfigStore& config;
    std::string configFilePath;   // the per-user configuration file
    std::string paletteFilePath;  // next to the program; read when it exists
    // The diagnostics console's platform; null: the diagnostics menu does nothing.
    const ConsolePlatform* console = nullptr;
    FileDialogs* files = nullptr;    // null: every file dialog is cancelled
    Clipboard* clipboard = nullptr;  // null: the clipboard never holds text
    ScreenFonts* fonts = nullptr;    // null: `font` stays, whatever the settings describe
    InputQuery* query = nullptr;     // the control-string box; none: always cancelled
    PortIo* io = nullptr;            // the port calls; none: the system's
    SendTap* sendTap = nullptr;      // null: everything goes straight to the link
};

// What the program falls back on when the platform leaves a service out.
class ProgramFallbacks {
  protected:
    NoFileDialogs noFiles_;
};

// The clear/reset submenu of the popup menu.
enum class ClearReset : uint8_t { GraphicsLayer, TextLayer, RingBuffer, ResetTerminal };

class Program final : private ProgramFallbacks, private PumpHooks, private Timer3Control {
  public:
    static constexpr const char* kTitle = "Pelmora64";
    static constexpr int kTimer1Interval = ReceivePump::kTimerInterval;
    static constexpr int kTimer1Longest = StatusBar::kBlinkQuarterMs;
    static constexpr int kTimer3Interval = PasteEngine::kIdleInterval;  // 15 while pasting
    static constexpr int kTimer4Interval = 300;
    static constexpr int kFadeDelayStart = -90;
    static constexpr int kFadeInStep = 17;
    static constexpr int kFadeOutStep = 12;
    static constexpr int kFadeOutRoundMs = 15;
    static constexpr int kFinalSleepMs = 100;

    // Builds the parts; nothing runs and the window is not asked for anything until StartUp.
    Program(ProgramServices services, ProgramView& view);
    ~Program() override;  // stops the threads; ShutDown is the caller's, while its view lives
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Start-up: the window exists but is invisible; threads run, timers wait for activation.
    void StartUp();

    // The application became active, inactive, idle.
    void Activate();
    void Deactivate();
    void Idle();

    // The three timers' work: received bytes to the screen (15 ms), a paste step or a whole
    // XMODEM transfer (300 ms, 15 while pasting), a waiting deferred message (300 ms).
    void ReceiveTick();
    void TransferTick();
    // Returns the message's code, 0 when none waited.
    int32_t ShowDeferredMessage();
    // The serial thread's wake-up (Link.RxWake): received bytes are taken as they arrive, once
    // the timers run and until shut-down.
    void BytesArrived();
    // Timer1 sleeps while nothing is due: after each tick it is told how long it may wait
    // (Timer1Wait), and anything that may change what a tick shows brings the next tick back:
    // one interval after the last, at once if that has passed. Called again after anything
    // that may run a modal box, whose loop's ticks slept meanwhile: what the box changed (the
    // link, the picture of an open dialog) shows at the next interval. The window calls Hurry
    // for what reaches it alone (a Caps Lock toggled in another window, its own dialogs).
    void Hurry();
    // One interval while a tick counts something down or has work waiting; else until the
    // status bar next changes by itself.
    int Timer1Wait() const;

    // The popup menu.
    bool ConnectOffered() const { return Link.Link() == kOffline; }  // else DISCONNECT
    void Connect(bool fromMenu);  // CONNECT; false: the reconnect hot key
    void Disconnect();
    void ClearOrReset(ClearReset item);
    // The port given on the command line; baud 0 and an empty frame: the remembered ones.
    void ConnectTo(const std::string& port, int32_t baud, const std::string& frame) {
        Hurry();
        Connection.ConnectTo(port, baud, frame);
        Hurry();  // after the error box, if one showed
    }
    // The diagnostics menu: 0 "off", 1 "Rx Data -> console", 2 "VT and GFX codes".
    void SelectDiagnostics(int32_t mode);
    int32_t DiagMode() const { return Trace.DiagMode.load(std::memory_order_acquire); }
    // The information box's lines about the console server.
    std::string ConsoleServerInfo() const;
    bool LogOffered() const { return !Term.screen.Logging; }  // else STOP logging
    void StartLog() {                                         // LOG to file
        Hurry();
        Transfer.log.StartLog();
        Hurry();  // after the file dialog
    }
    void StopLog() {
        Hurry();
        Transfer.log.StopLog();
    }
    void LogHotKey() {
        Hurry();
        Transfer.log.LogHotKey();
    }
    bool PasteOffered() const { return !Transfer.Pasting(); }  // else CANCEL paste
    bool PasteSourcesEnabled() const { return Link.Link() != kOffline; }
    void StartPaste(PasteSource from) {
        Hurry();
        Transfer.StartPaste(from);
        Hurry();  // after the file dialog
    }
    void CancelPaste() {
        Hurry();
        Transfer.CancelPaste();
    }
    // "font colour" 1..8 and "dimmable text" 0..2; other values change nothing.
    void SetFontColour(int choice);
    void SetDimmableText(int choice);
    // "screen font": the dialog's record filled from the settings in force; after OK the new
    // font, cell and glyph settings, the layers resized and the screen cleared.
    FontChoice FontChoiceFor(int largestCellW, int largestCellH) const;
    void ApplyFontChoice(const FontChoice& choice);

    // The settings the configuration file keeps, gathered from the parts that hold them.
    Settings CurrentSettings() const;
    void TakeSettings(const Settings& s);
    // Visibility, enabling and the diagnostics selection, each time the menu opens.
    PopupMenuState MenuState() const;
    void OpenSelectView() { Select.Open(); }
    bool ConsoleServerRunning() const { return Console && Console->ServerRunning(); }
    std::string ConsoleRingName() const { return Console ? Console->ConsoleRingName : ""; }
    // How long the last paste took: PasteLastTime - PasteStartTime.
    int64_t LastPasteMs() const {
        return int64_t(Transfer.paste.PasteLastTime - Transfer.paste.PasteStartTime);
    }

    // Keys, already mapped onto virtual-key codes; the offline echo repaints.
    void KeyDown(uint16_t& key, ShiftState shift);
    void KeyPress(char& key);
    void KeyUp(uint16_t& key, ShiftState shift);

    // Mouse events over Panel1 and VTcursor in Panel1's pixels, and the wheel; the wheel
    // returns whether it was handled.
    void MouseMove(MouseSender sender, ShiftState shift, int x, int y);
    void MouseDown(MouseSender sender, MouseButton button, ShiftState shift, int x, int y);
    void MouseUp(MouseSender sender, MouseButton button, ShiftState shift, int x, int y);
    bool MouseWheel(ShiftState shift, int delta);

    // Shut-down: saved, closed and faded out. Runs once; later calls do nothing.
    void ShutDown();
    // The display connection is gone and the process is ending: the shut-down's saving and
    // closing without the window (no fade, no events), the settings saved through `config`,
    // whose messages cannot be boxes; the console link let go. Nothing once ShutDown ran.
    void EndWithoutDisplay(ConfigStore& config);

    // The picture of the character area; composing it clears the need to repaint.
    const Bitmap& Compose() { return Term.Compose(); }
    // Tells the window which rows of the picture changed since it was last composed, if any.
    void RepaintIfChanged();
    void RingPendingBell();

    Clock& clock;
    const std::string ConfigFilePath;
    const std::string PaletteFilePath;

    bool AppActive = false;
    bool FirstActivation = true;
    bool FadeIn = true;
    int FadeDelay = kFadeDelayStart;
    bool AlphaBlend = false;  // the window's alpha blending, on while fading
    int AlphaBlendValue = 255;
    bool DialogOpen = false;
    bool LampTest = false;
    // The configuration file was there at start-up but could not be read: the save leaves it.
    bool ConfigKept = false;
    FontDescription Font;    // the screen font's description
    int FontColourItem = 7;  // the ticked items of the two colour menus
    int DimItem = 0;
    bool DoubleBuffered = true;  // Panel1's, switched by a hot key

    SerialLink Link;
    BellSettings Bell;
    LinkSend Send;
    SendPath& Outgoing;  // Send, or the platform's tap in front of it
    Terminal Term;
    LinkStatusPort StatusPort;
    StatusBar Status;
    Keyboard Keys;
    ConnectCommands Connection;
    // The trace takes every received block and every finished sequence; its mode decides.
    DiagTrace Trace;
    std::unique_ptr<ConsoleServerLink> Console;  // null without a console platform
    Transfers Transfer;                          // paste, XMODEM and the log
    InputCommands Commands;
    HotKeys Hot;
    Mouse MouseInput;
    SelectView Select;

  private:
    // Start-up steps.
    void NameTheWindow();
    void LoadSettings();
    void MeasureTheCell();
    // The screen font the settings describe; the platform's own when it opens no fonts.
    ScreenFont OpenFont();
    void ClearTheScreen();
    void HideUntilFadeIn();
    void WatchDevices();
    void StartThreads();

    // "RESET terminal": the log closed, the serial thread quieted while both rings are emptied
    // (what was received but not shown, what was queued but not sent), the paste and any
    // transfer ended, then the terminal itself.
    void ResetTerminal();

    // Shut-down steps.
    void StopTheTimers();
    void StopLogging();
    void SaveConfig();
    void CloseLog();
    void FadeOut();

    void WokeFromWait();
    void FadeInStep();
    void SetOpacity(int value);

    // PumpHooks: the status-bar work of each tick, the cursor block.
    void StatusWork() override;
    void PlaceCursorBlock(int left, int top) override;
    // Timer3Control
    void SetTimer3(bool enabled, int intervalMs) override { view_.SetTimer3(enabled, intervalMs); }

    ProgramView& view_;
    Dialogs& dialogs_;
    MessagePump& pump_;
    GlyphRasterizer* glyphs_;  // the screen font, and its "#"
    int textWidth_;
    int textHeight_;
    ScreenFonts* fonts_;
    SoundPlayer& player_;
    ProgramParts& parts_;
    ConfigStore& config_;
    bool destroyed_ = false;
    StatusInputs lastInputs_;         // what the last tick's status work read
    bool tickRan_ = false;            // the last tick got past the idle check
    bool loopWaited_ = false;         // Idle came last: the loop went to wait
    int timer1Ms_ = kTimer1Interval;  // what Timer1 was last told
    uint64_t lastTickMs_ = 0;         // when it last ticked

    // Last, so they stop first: they use everything above.
    std::unique_ptr<DeviceWatch> watch_;
    std::unique_ptr<TSerialThread> serialThread_;
    std::unique_ptr<TCheckThread> checkThread_;
};

}  // namespace pelmora
