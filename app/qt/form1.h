// The main window TForm1: the controls around the measured cell, the three timers, and the
// window's events turned into the program's calls.
#pragma once

#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "app/program.h"
#include "app/qt/qt_screen_fonts.h"
#include "app/qt/window_opacity.h"
#include "app/settings_files.h"
#include "app/status_bar.h"
#include "core/host.h"
#include "core/qt/qt_host.h"
#include "diagnostics/console_platform.h"
#include "input/qt/key_map.h"
#include "input/qt/qt_input_query.h"
#include "input/qt/select_memo.h"
#include "terminal/qt/qt_glyphs.h"
#include "transfers/qt/qt_file_dialogs.h"

class QFrame;
class QSocketNotifier;

namespace pelmora {

class QtSoundPlayer;
class QueuedServerMessages;

// What a test or a tool puts in place of the real thing; null members take the real one.
struct TForm1Setup {
    Clock* clock = nullptr;
    Dialogs* dialogs = nullptr;
    ConnectDialogRunner* connectDialog = nullptr;
    KeyStates* keys = nullptr;
    SoundPlayer* player = nullptr;
    ProgramParts* parts = nullptr;  // the worker threads and the device watch
    ConfigStore* config = nullptr;
    const ConsolePlatform* console = nullptr;  // the diagnostics console's blocks and processes
    FileDialogs* files = nullptr;
    Clipboard* clipboard = nullptr;
    InputQuery* query = nullptr;       // the control-string box
    WindowOpacity* opacity = nullptr;  // where the fades go
};

// The real platform, built before the members that use it.
struct TForm1Platform {
    PollClock ownClock_;
    QtDialogs ownDialogs_;
    QtKeyStates ownKeys_;
    QtMessagePump ownPump_;
    RunningParts ownParts_;
    SettingsFiles ownConfig_{ownDialogs_};
    QtScreenFonts ownFonts_;
    QtFileDialogs ownFiles_;
    QtClipboard ownClipboard_;
    QtInputQuery ownQuery_;
    QtWindowOpacity ownOpacity_;
};

// The Qt view of the program: builds one Program, turns window events into its calls, paints
// the picture it composes and shows the status it decides.
class TForm1 : public QWidget, private TForm1Platform, private ProgramView {
    Q_OBJECT
  public:
    explicit TForm1(const TForm1Setup& setup = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    Program& Prog() { return *program_; }
    Terminal& Term() { return program_->Term; }
    StatusBar& Status() { return program_->Status; }
    Keyboard& Keys() { return program_->Keys; }
    SerialLink& Link() { return program_->Link; }

    // Application events.
    void ApplicationPropertiesActivate() { program_->Activate(); }
    void ApplicationPropertiesDeactivate() { program_->Deactivate(); }
    void ApplicationPropertiesIdle() { program_->Idle(); }

    // Timers and the popup menu, callable by tests as the window calls them.
    void Timer1Timer() { program_->ReceiveTick(); }
    void Timer3Timer() { program_->TransferTick(); }
    void Timer4Timer() { program_->ShowDeferredMessage(); }
    void PopupMenu1Popup();
    void MenuItem3Click() { program_->OpenSelectView(); }
    void MenuItem1AClick(bool fromMenu) { program_->Connect(fromMenu); }
    void MenuItem1BClick() { program_->Disconnect(); }
    void MenuItem4A1and2Click(QAction* sender);
    void MenuItem5Click();
    void MenuItem6MultiClick(QAction* sender);
    void MenuItem7MultiClick(QAction* sender);
    void MenuItem8Click();
    void MenuItem9MultiClick(QAction* sender);
    void MenuItem10MultiClick(QAction* sender);
    void MenuItem11Click();

    // Saves, closes and fades out; runs once, from the close event or the destructor.
    void FormDestroy() { program_->ShutDown(); }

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
    QtSelectMemo* Memo1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    bool PopupAttached = true;  // detached while the select/copy view is shown
    QAction* MenuItem1A = nullptr;
    QAction* MenuItem1B = nullptr;
    QAction* MenuItem2A = nullptr;
    QAction* MenuItem2B = nullptr;
    QMenu* MenuItem4A = nullptr;
    QAction* MenuItem4A1 = nullptr;
    QAction* MenuItem4A2 = nullptr;
    QAction* MenuItem4B = nullptr;
    QAction* MenuItem5 = nullptr;
    QMenu* MenuItem6 = nullptr;
    std::array<QAction*, 9> MenuItem6Item{};  // [1]..[8]: MenuItem6A..MenuItem6H
    QMenu* MenuItem7 = nullptr;
    std::array<QAction*, 3> MenuItem7Item{};  // MenuItem7A..MenuItem7C
    QAction* MenuItem8 = nullptr;
    QAction* MenuItem3 = nullptr;
    QAction* MenuDivider1 = nullptr;
    QAction* MenuDivider2 = nullptr;
    QAction* MenuDivider3 = nullptr;
    QMenu* MenuItem9 = nullptr;
    QAction* MenuItem9A = nullptr;
    QAction* MenuItem9B = nullptr;
    QAction* MenuItem9C = nullptr;
    QAction* MenuItem9D = nullptr;
    QMenu* MenuItem10 = nullptr;
    QAction* MenuItem10A = nullptr;
    QAction* MenuItem10B = nullptr;
    QAction* MenuItem10C = nullptr;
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
    void inputMethodEvent(QInputMethodEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;   // Panel1's and VTcursor's mouse
    bool focusNextPrevChild(bool) override { return false; }  // Tab is a key to send

  private:
    void PlaceControls();
    void CreatePopupMenu();
    void ConnectEvents();

    // ProgramView
    void CreateControls() override;
    void StartTimers() override;
    void StopTimers() override;
    void ApplyOpacity(bool alphaBlend, int value) override;
    void ApplyCaption(const std::string& caption, const std::string& title) override;
    void ApplyStatus(const StatusView& view) override;
    void PlaceCursorBlock(int left, int top) override;
    void HideBellPanel() override;
    void Repaint(const ScreenDamage& damage) override;
    void SetTimer1(int intervalMs) override;
    void SetTimer3(bool enabled, int intervalMs) override;
    void ResizeToCell() override;
    // InputView
    void ShowMemo(const std::string& text, int width, int height) override;
    void HideMemo() override;
    void PopupAtPointer() override;
    void ShowBellPanel(const std::string& caption) override;
    void ShowPopup(const QPoint& at);

    std::unique_ptr<QtGlyphRasterizer> glyphs_;
    std::unique_ptr<QtSoundPlayer> ownPlayer_;
    std::unique_ptr<ConnectDialogRunner> ownConnectDialog_;
    SystemConsoleParts ownConsole_;
    std::unique_ptr<QueuedServerMessages> serverMessages_;
    std::unique_ptr<ConsolePlatform> ownConsolePlatform_;
    std::unique_ptr<Program> program_;
    Dialogs* dialogs_ = nullptr;
    WindowOpacity* opacity_ = nullptr;
    QMetaObject::Connection idleHook_;
    QSocketNotifier* rxWake_ = nullptr;  // received bytes, as the serial thread stores them
    KeyCodesDown keysDown_;
};

}  // namespace pelmora
