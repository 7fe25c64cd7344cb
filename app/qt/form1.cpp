#include "app/qt/form1.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QStandardPaths>
#include <algorithm>

#include "app/qt/keyboard_off.h"
#include "serial/deferred_messages.h"
#include "serial/device_watch.h"
#include "serial/qt/form3.h"
#include "serial/serial_thread.h"
#include "settings/check_thread.h"
#include "settings/qt/qt_sound_player.h"

namespace pelmora {

namespace {

constexpr const char* kTitle = "Pelmora64";
constexpr const char* kLabelFamily = "Courier New";
constexpr int kLabelPixels = 12;   // 9 points at 96 dpi, whatever the display reports
constexpr int kLabel9Pixels = 21;  // 16 points
constexpr int kBevelWidth = 648;
constexpr int kFrame = 4;  // Panel1 inside Shape1
constexpr int kFadeInStep = 17;
constexpr int kFadeOutStep = 12;
constexpr int kFadeOutRoundMs = 15;
constexpr int kTimer3Interval = 300;
constexpr int kTimer4Interval = 300;

// Design-time captions and left edges of Label1..Label8, before start-up moves them.
constexpr std::array<const char*, 9> kDesignCaption = {
    "",         "00 row=01 col=01 key=00", "00000", "00000", "NN%", "online", "logging",
    "[000000]", "dtr rts cts dsr"};
constexpr std::array<int, 9> kDesignLeft = {0, 0, 172, 216, 260, 292, 344, 404, 470};
constexpr std::array<const char*, 9> kHint = {"",
                                              "",
                                              " time since last Rx ",
                                              " time since last Tx ",
                                              " Rx buffer usage ",
                                              "",
                                              "",
                                              " size of paste buffer ",
                                              ""};

QColor ToQColor(ColourValue c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int(c >> 16));
}

// A label's own background, or none: the look the form gives it.
void SetBackground(QWidget* w, StatusColour c) {
    if (c == StatusColour::None) {
        w->setAutoFillBackground(false);
        return;
    }
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ToQColor(StatusColourValue(c)));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// The cursor block: font and background colour equal, so the "_" vanishes in a solid cell.
void SetBlockColour(QLabel* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::WindowText, c);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

QFont LabelFont(int pixels) {
    QFont f(kLabelFamily);
    f.setStyleHint(QFont::TypeWriter);
    f.setPixelSize(pixels);
    return f;
}

// Image1 with Image2 over it: the picture the terminal composes, painted when it changed.
class ScreenView final : public QWidget {
  public:
    ScreenView(Terminal& term, QWidget* parent) : QWidget(parent), term_(term) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);  // disabled: the mouse reaches Panel1
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const Bitmap& b = term_.Compose();
        term_.graphics.Dirty = false;
        const QImage img(reinterpret_cast<const uchar*>(b.pixels.data()), b.width, b.height,
                         b.width * int(sizeof(Pixel)), QImage::Format_RGB32);
        QPainter(this).drawImage(0, 0, img);
    }

  private:
    Terminal& term_;
};

// Shape1: the frame of palette colour 0 around the character area.
class FrameShape final : public QWidget {
  public:
    FrameShape(const Screen& screen, QWidget* parent) : QWidget(parent), screen_(screen) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), ToQColor(screen_.Palette[0]));
    }

  private:
    const Screen& screen_;
};

}  // namespace

TForm1::TForm1(const TForm1Setup& setup, QWidget* parent)
    : QWidget(parent),
      clock(setup.clock ? *setup.clock : ownClock_),
      Link(clock),
      dialogs_(setup.dialogs ? *setup.dialogs : ownDialogs_),
      connectDialog_(setup.connectDialog),
      keys_(setup.keys ? *setup.keys : ownKeys_),
      send_(Link),
      resetHooks_(Link, Pump),
      statusPort_(Link) {
    ownDialogs_.parent = this;
    FormCreate(setup);
}

TForm1::~TForm1() {
    if (!destroyed_) FormDestroy();
    QObject::disconnect(idleHook_);
    // The bell thread plays through the player, the serial thread fills the link's rings.
    checkThread_.reset();
    serialThread_.reset();
    watch_.reset();
}

void TForm1::FormCreate(const TForm1Setup& setup) {
    // 1. The title is also the name the configuration is found under, so it comes first.
    QCoreApplication::setApplicationName(kTitle);
    ApplyCaption(kTitle, kTitle);

    // 2. The screen font; a missing "Terminal" gets the rasterizer's stand-in.
    glyphs_ = std::make_unique<QtGlyphRasterizer>(kClassicFamily, 9);
    term_ = std::make_unique<Terminal>(clock, Link.Rx(), send_, &dialogs_);
    term_->SetResetHooks(&resetHooks_);
    term_->vt.LastEscTime = &Link.LastEscTime;  // one stamp: escapes and connects both set it
    Screen& s = term_->screen;

    // 3-5. Configuration, then the palette file next to the program.
    ConfigFilePath = (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      "/" + kTitle + "/" + kTitle + ".cfg")
                         .toStdString();
    if (!LoadConfig()) s.Palette = kDefaultPalette;
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    const QString palPath = exe.path() + "/" + exe.completeBaseName() + ".pal";
    if (QFileInfo::exists(palPath) && !ReadPaletteFile(palPath)) {
        s.Palette = kDefaultPalette;
        dialogs_.ShowMessage("\r      Error reading .PAL file, using default VT palette      \r");
    }

    // 6-8. The cell, measured in the screen font; slashed zero and glyph placement.
    term_->Init(glyphs_->TextWidth() + s.CellAdjustW, glyphs_->TextHeight() + s.CellAdjustH,
                glyphs_.get());
    if (s.SlashedZero) s.SetSlashedZero(true);
    s.ApplyGlyphPlacement();

    // 9-23. Controls, layers and the fixed window geometry.
    CreateControls();
    PlaceControls();
    CreatePopupMenu();

    // 24. A cleared screen, an empty hidden graphics layer, the cursor home.
    GraphicsLayer& g = term_->graphics;
    s.ClearArea(1, 1, kCols, kRows);
    g.GfxInk(255, 0, 0, 1);
    g.GfxClear(0, 0, g.GfxWidth(), g.GfxHeight());
    g.Visible = false;
    s.MoveCursor(1, 1);

    // 25. Invisible until the fade-in.
    AlphaBlend = true;
    SetOpacity(0);

    status_ = std::make_unique<StatusBar>(clock, s, term_->pump, keys_, statusPort_);
    status_->Image1Width = Image1->width();
    status_->Image3Width = Image3->width();
    term_->pump.SetHooks(this);
    if (!connectDialog_) {
        ownConnectDialog_ = std::make_unique<QtConnectDialogRunner>(clock);
        connectDialog_ = ownConnectDialog_.get();
    }
    keyboard_ =
        std::make_unique<Keyboard>(clock, s, term_->pump, send_, Link.LastRxTime, Link.LastTxTime);
    connect_ = std::make_unique<ConnectCommands>(Link, dialogs_, clock, *connectDialog_,
                                                 term_->pump.OutputPaused, DialogOpen);

    connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(&Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);
    connect(&Timer4, &QTimer::timeout, this, &TForm1::Timer4Timer);
    Timer1.setInterval(ReceivePump::kTimerInterval);
    Timer1.setTimerType(Qt::PreciseTimer);
    Timer3.setInterval(kTimer3Interval);
    Timer4.setInterval(kTimer4Interval);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState st) {
                    if (st == Qt::ApplicationActive)
                        ApplicationPropertiesActivate();
                    else
                        ApplicationPropertiesDeactivate();
                });
    }
    if (auto* loop = QAbstractEventDispatcher::instance())
        idleHook_ = connect(loop, &QAbstractEventDispatcher::aboutToBlock, this,
                            &TForm1::ApplicationPropertiesIdle);

    // 26-27. The device-change trigger, then the threads, last.
    if (setup.watchDevices) {
        watch_ = std::make_unique<DeviceWatch>(Link.DeviceChanged);
        connect_->SetDeviceWatch(watch_.get());
    }
    if (setup.startThreads) StartThreads(setup);
}

void TForm1::CreateControls() {
    Screen& s = term_->screen;
    setFocusPolicy(Qt::StrongFocus);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::NoFrame);
    Bevel1->setGeometry(0, 0, kBevelWidth, QFontMetrics(font()).height() + 4);

    for (int i = 1; i <= 9; ++i) {
        auto* l = new QLabel(i <= 8 ? kDesignCaption[i] : "", this);
        l->setObjectName(QString("Label%1").arg(i));
        l->setFont(LabelFont(i == 9 ? kLabel9Pixels : kLabelPixels));
        l->setTextFormat(Qt::PlainText);
        l->setFocusPolicy(Qt::NoFocus);
        if (i <= 8 && *kHint[i]) l->setToolTip(kHint[i]);
        Label[i] = l;
    }
    SetBackground(Label[5], StatusColour::Green);
    SetBackground(Label[6], StatusColour::Yellow);
    SetBackground(Label[7], StatusColour::Cyan);

    Shape1 = new FrameShape(s, this);
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");

    Image1 = new ScreenView(*term_, Panel1);
    Image3 = new QLabel(Panel1);
    {
        QPixmap pic = QPixmap::fromImage(KeyboardOffPicture());
        pic.setMask(pic.createMaskFromColor(Qt::black));  // black is transparent
        Image3->setPixmap(pic);
        Image3->resize(pic.size());
    }
    Image3->setAttribute(Qt::WA_TransparentForMouseEvents);
    Image3->hide();

    VTcursor = new QLabel("_", Panel1);
    VTcursor->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetBlockColour(VTcursor, QColor(255, 0, 0));

    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName("Panel2");
    Label[9]->setParent(Panel2);
    Label[9]->move(8, 8);
    Panel2->setAutoFillBackground(true);

    // The stacking of the layers: text, graphics (composed into Image1), picture, cursor.
    Image1->raise();
    Image3->raise();
    VTcursor->raise();
    Panel2->raise();
}

void TForm1::PlaceControls() {
    Screen& s = term_->screen;
    const int h = QFontMetrics(Label[1]->font()).height();
    for (int i = 1; i <= 8; ++i) {
        Label[i]->adjustSize();
        Label[i]->setGeometry(kDesignLeft[i] + 4, 2, Label[i]->width(), h);
    }
    const int areaW = kCols * s.CellWidth, areaH = kRows * s.CellHeight;
    const int shapeTop = Label[1]->height() + 4;
    Shape1->setGeometry(0, shapeTop, areaW + 2 * kFrame, areaH + 2 * kFrame);
    Panel1->setGeometry(kFrame, shapeTop + kFrame, areaW, areaH);
    Image1->setGeometry(0, 0, areaW, areaH);
    Image3->move(0, 0);
    VTcursor->setGeometry(0, 0, s.CellWidth, s.CellHeight);
    Panel2->move(0, 0);
    Panel2->adjustSize();

    // Fixed client size: minimum and maximum are the same.
    setFixedSize(Shape1->width(), Shape1->y() + Shape1->height());

    // Centred on the work area of the window's monitor.
    if (QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect area = scr->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void TForm1::CreatePopupMenu() {
    PopupMenu1 = new QMenu(this);
    MenuItem1A = PopupMenu1->addAction("CONNECT", this, [this] { MenuItem1AClick(true); });
    MenuItem1B = PopupMenu1->addAction("DISCONNECT", this, [this] { MenuItem1BClick(); });
    PopupMenu1->addSeparator();  // MenuDivider2
    MenuItem9 = PopupMenu1->addMenu("clear/reset");
    MenuItem9A = MenuItem9->addAction("graphics layer");
    MenuItem9B = MenuItem9->addAction("text layer");
    MenuItem9C = MenuItem9->addAction("ring buffer");
    MenuItem9D = MenuItem9->addAction("RESET terminal");
    connect(MenuItem9, &QMenu::triggered, this, &TForm1::MenuItem9MultiClick);
    MenuItem11 = PopupMenu1->addAction("exit", this, [this] { MenuItem11Click(); });
    PopupMenu1->addSeparator();  // MenuDivider3
    MenuItem12 = PopupMenu1->addAction("Pelmora64 - made by the Pelmora developers");
}

void TForm1::StartThreads(const TForm1Setup& setup) {
    serialThread_ = std::make_unique<TSerialThread>(Link);
    serialThread_->Start();
    SoundPlayer* player = setup.player;
    if (!player) {
        ownPlayer_ = std::make_unique<QtSoundPlayer>();
        player = ownPlayer_.get();
    }
    checkThread_ = std::make_unique<TCheckThread>(term_->screen.BellPending, Bell, clock, *player);
    checkThread_->Start();
}

// The configuration file arrives with the settings code; until then nothing is loaded.
bool TForm1::LoadConfig() {
    return false;
}
void TForm1::SaveConfig() {}
// The palette reader arrives with the settings code; until then the default palette stays.
bool TForm1::ReadPaletteFile(const QString&) {
    return true;
}

void TForm1::SetOpacity(int value) {
    AlphaBlendValue = std::clamp(value, 0, 255);
    // Headless platforms have no opacity: the fade runs its steps unseen.
    static const bool shown = QGuiApplication::platformName() != "offscreen" &&
                              QGuiApplication::platformName() != "minimal";
    if (shown) setWindowOpacity(AlphaBlend ? AlphaBlendValue / 255.0 : 1.0);
}

void TForm1::ApplyCaption(const std::string& caption, const std::string& title) {
    setWindowTitle(QString::fromStdString(caption));
    // The application title goes where the platform shows a minimised window's name; it must
    // not leak into the caption, as Qt's application display name would.
    ApplicationTitle = title;
    setWindowIconText(QString::fromStdString(title));
    ownDialogs_.title = QString::fromStdString(title);
}

void TForm1::ApplicationPropertiesActivate() {
    if (FirstActivation) {
        FirstActivation = false;
        Panel2->hide();
        const uint64_t now = clock.NowMs();
        for (auto* stamp : {&Link.LastRxTime, &Link.LastTxTime, &Link.LastEscTime,
                            &Link.ConnectTime, &Link.SerialHeartbeat})
            stamp->store(now, std::memory_order_release);
        term_->pump.LastKeyTime = now;
        term_->pump.LastIdleTime = now;
        Timer1.start();
        Timer3.start();
        Timer4.start();
    }
    AppActive = true;
}

void TForm1::ApplicationPropertiesDeactivate() {
    AppActive = false;
}

void TForm1::ApplicationPropertiesIdle() {
    term_->pump.LastIdleTime = clock.NowMs();
}

void TForm1::Timer1Timer() {
    if (!term_->pump.Tick()) return;
    RepaintIfChanged();
}

void TForm1::RepaintIfChanged() {
    if (term_->screen.Layer().NeedsFlush() || term_->graphics.Dirty) Image1->update();
}

// The paste engine and the XMODEM transfers run here once they exist.
void TForm1::Timer3Timer() {}

void TForm1::Timer4Timer() {
    pelmora::Timer4Timer(Link, dialogs_, {});
}

void TForm1::StatusWork() {
    if (FadeIn) {
        if (FadeDelay < 0)
            FadeDelay += ReceivePump::kTimerInterval;
        else
            SetOpacity(AlphaBlendValue + kFadeInStep);
        if (AlphaBlendValue == 255) {
            AlphaBlend = false;
            SetOpacity(255);
            FadeIn = false;
        }
    }
    StatusInputs in;
    ReadLinkInputs(Link, in);
    in.LastEscTime = Link.LastEscTime.load(std::memory_order_acquire);
    in.LastKeyCode = keyboard_->LastKeyCode;
    in.LampTest = LampTest;
    in.AppActive = AppActive;
    in.DialogOpen = DialogOpen;
    status_->Tick(in);
    ApplyStatus();
}

void TForm1::ApplyStatus() {
    StatusView& v = status_->View;
    for (int i = 1; i <= 8; ++i) {
        LabelView& l = v.Label[i];
        if (l.Caption.changed) Label[i]->setText(QString::fromStdString(l.Caption.value));
        if (l.Colour.changed) SetBackground(Label[i], l.Colour.value);
        if (l.Visible.changed) Label[i]->setVisible(l.Visible.value);
    }
    if (v.CursorColour.changed)
        SetBlockColour(VTcursor, ToQColor(StatusColourValue(v.CursorColour.value)));
    if (v.CursorVisible.changed) VTcursor->setVisible(v.CursorVisible.value);
    if (v.Pointer.changed)
        Panel1->setCursor(v.Pointer.value == PointerShape::Hourglass ? Qt::WaitCursor
                                                                     : Qt::ArrowCursor);
    if (v.Caption.changed || v.Title.changed) ApplyCaption(v.Caption.value, v.Title.value);
    if (v.Image3Visible.changed) {
        Image3->move(v.Image3Visible.value ? v.Image3Left : 0, 0);
        Image3->setVisible(v.Image3Visible.value);
    }
    if (v.HidePanel2) {
        Panel2->hide();
        Panel2->move(0, 0);
    }
}

void TForm1::PlaceCursorBlock(int left, int top) {
    VTcursor->move(left, top);
}

void TForm1::MenuItem1AClick(bool fromMenu) {
    connect_->MenuItem1AClick(fromMenu);
}

void TForm1::MenuItem1BClick() {
    connect_->MenuItem1BClick();
}

void TForm1::PopupMenu1Popup() {
    const bool offline = Link.Link() == 0;
    MenuItem1A->setVisible(offline);
    MenuItem1B->setVisible(!offline);
}

void TForm1::MenuItem9MultiClick(QAction* sender) {
    Screen& s = term_->screen;
    if (sender == MenuItem9A) {
        term_->graphics.ClearAndHide();
    } else if (sender == MenuItem9B) {
        s.ClearArea(1, 1, kCols, kRows);
    } else if (sender == MenuItem9C) {
        Link.Rx().DiscardUnread();
    } else if (sender == MenuItem9D) {
        s.ResetScreen(ResetKind::Full);
    }
    RepaintIfChanged();
}

void TForm1::MenuItem11Click() {
    close();
}

void TForm1::contextMenuEvent(QContextMenuEvent* e) {
    PopupMenu1Popup();
    PopupMenu1->exec(e->globalPos());
}

void TForm1::keyPressEvent(QKeyEvent* e) {
    ownKeys_.Observe(*e);
    KeyPressToKeyboard(*keyboard_, *e);
    RepaintIfChanged();  // the offline echo
}

void TForm1::keyReleaseEvent(QKeyEvent* e) {
    ownKeys_.Observe(*e);
    KeyReleaseToKeyboard(*keyboard_, *e);
    RepaintIfChanged();
}

// A message box during start-up leaves the application active before the window shows, and no
// change of state follows to activate it: without this the window would stay invisible.
void TForm1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (FirstActivation && QGuiApplication::applicationState() == Qt::ApplicationActive)
        ApplicationPropertiesActivate();
}

void TForm1::closeEvent(QCloseEvent* e) {
    if (!destroyed_) FormDestroy();
    e->accept();
}

void TForm1::FormDestroy() {
    destroyed_ = true;
    // No tick or deferred message may run into a window that is closing.
    Timer1.stop();
    Timer3.stop();
    Timer4.stop();
    Screen& s = term_->screen;
    s.Logging = false;
    Link.LinkState.store(0, std::memory_order_release);
    SaveConfig();
    if (s.Log) s.Log->Close();
    Link.ClosePort();
    FadeOut();
    clock.SleepMs(100);
}

void TForm1::FadeOut() {
    AlphaBlend = true;
    do {
        const uint64_t noted = clock.NowMs();
        SetOpacity(AlphaBlendValue - kFadeOutStep);
        while (clock.NowMs() - noted <= uint64_t(kFadeOutRoundMs)) {
            Pump.ProcessMessages();
            clock.SleepMs(1);
        }
    } while (AlphaBlendValue > 0);
}

}  // namespace pelmora
