// The main window TForm1: builds the screen around the measured cell, owns the serial link and
// the worker threads, runs the three timers, and turns window events into the core's calls.
#pragma once

#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "app/status_bar.h"
#include "core/host.h"
#include "core/qt/qt_host.h"
#include "input/keyboard.h"
#include "input/qt/key_map.h"
#include "pipeline/terminal.h"
#include "serial/connect_command.h"
#include "serial/link_send.h"
#include "serial/serial_link.h"
#include "settings/bell.h"
#include "terminal/qt/qt_glyphs.h"

class QFrame;

namespace pelmora {

class DeviceWatch;
class TSerialThread;
class TCheckThread;
class QtSoundPlayer;

// A full reset quiets the serial thread while both rings are emptied.
class LinkResetHooks final : public ResetHooks {
  public:
    LinkResetHooks(SerialLink& link, MessagePump& pump) : link_(link), pump_(pump) {}
    void ParkSerialAndEmptyRings() override { link_.HoldAndEmptyRings(pump_); }
    void CancelPaste() override {}

  private:
    SerialLink& link_;
    MessagePump& pump_;
};

// What a test or a tool puts in place of the real thing; null members take the real one.
struct TForm1Setup {
    Clock* clock = nullptr;
    Dialogs* dialogs = nullptr;
    ConnectDialogRunner* connectDialog = nullptr;
    KeyStates* keys = nullptr;
    SoundPlayer* player = nullptr;
    bool startThreads = true;  // TSerialThread and TCheckThread
    bool watchDevices = true;
};

// The real clock, message boxes and key states, built before the members that use them.
struct TForm1Platform {
    SteadyClock ownClock_;
    QtDialogs ownDialogs_;
    QtKeyStates ownKeys_;
};

class TForm1 : public QWidget, private TForm1Platform, private PumpHooks {
    Q_OBJECT
  public:
    explicit TForm1(const TForm1Setup& setup = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    Terminal& Term() { return *term_; }
    StatusBar& Status() { return *status_; }
    Keyboard& Keys() { return *keyboard_; }

    // Application events.
    void ApplicationPropertiesActivate();
    void ApplicationPropertiesDeactivate();
    void ApplicationPropertiesIdle();

    // Timers and the popup menu, callable by tests as the window calls them.
    void Timer1Timer();
    void Timer3Timer();
    void Timer4Timer();
    void PopupMenu1Popup();
    void MenuItem1AClick(bool fromMenu);
    void MenuItem1BClick();
    void MenuItem9MultiClick(QAction* sender);
    void MenuItem11Click();

    // Saves, closes and fades out; runs once, from the close event or the destructor.
    void FormDestroy();

    Clock& clock;
    SerialLink Link;
    QtMessagePump Pump;
    BellSettings Bell;
    std::string ConfigFilePath;

    bool AppActive = false;
    bool FirstActivation = true;
    bool FadeIn = true;
    int FadeDelay = -90;
    bool AlphaBlend = false;
    int AlphaBlendValue = 255;
    bool DialogOpen = false;
    bool LampTest = false;
    std::string ApplicationTitle;

    // Controls, named as on the form.
    QFrame* Bevel1 = nullptr;
    std::array<QLabel*, 10> Label{};  // Label[1]..Label[9]
    QWidget* Shape1 = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* Image1 = nullptr;  // the text layer with the graphics layer over it
    QLabel* Image3 = nullptr;
    QLabel* VTcursor = nullptr;
    QWidget* Panel2 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* MenuItem1A = nullptr;
    QAction* MenuItem1B = nullptr;
    QMenu* MenuItem9 = nullptr;
    QAction* MenuItem9A = nullptr;
    QAction* MenuItem9B = nullptr;
    QAction* MenuItem9C = nullptr;
    QAction* MenuItem9D = nullptr;
    QAction* MenuItem11 = nullptr;
    QAction* MenuItem12 = nullptr;
    QTimer Timer1;
    QTimer Timer3;
    QTimer Timer4;

  protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }  // Tab is a key to send

  private:
    void FormCreate(const TForm1Setup& setup);
    void CreateControls();
    void PlaceControls();
    void CreatePopupMenu();
    void StartThreads(const TForm1Setup& setup);
    bool LoadConfig();
    void SaveConfig();
    bool ReadPaletteFile(const QString& path);
    void SetOpacity(int value);
    void FadeOut();
    void ApplyStatus();
    void RepaintIfChanged();
    void ApplyCaption(const std::string& caption, const std::string& title);

    // PumpHooks
    void StatusWork() override;
    void PlaceCursorBlock(int left, int top) override;

    Dialogs& dialogs_;
    ConnectDialogRunner* connectDialog_;
    std::unique_ptr<ConnectDialogRunner> ownConnectDialog_;
    KeyStates& keys_;
    LinkSend send_;
    LinkResetHooks resetHooks_;
    LinkStatusPort statusPort_;
    std::unique_ptr<QtGlyphRasterizer> glyphs_;
    std::unique_ptr<Terminal> term_;
    std::unique_ptr<StatusBar> status_;
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<ConnectCommands> connect_;
    std::unique_ptr<QtSoundPlayer> ownPlayer_;
    std::unique_ptr<DeviceWatch> watch_;
    std::unique_ptr<TSerialThread> serialThread_;
    std::unique_ptr<TCheckThread> checkThread_;
    QMetaObject::Connection idleHook_;
    bool destroyed_ = false;
};

}  // namespace pelmora
