#include "app/qt/form1.h"

#include <QAbstractEventDispatcher>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QSocketNotifier>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "app/device_screen.h"
#include "app/qt/keyboard_off.h"
#include "core/qt/qt_image.h"
#include "diagnostics/qt/queued_server_messages.h"
#include "input/qt/x11_key_repeat.h"
#include "serial/qt/form3.h"
#include "settings/config_file.h"
#include "settings/palette_file.h"
#include "settings/qt/form2.h"
#include "settings/qt/form4.h"
#include "sound/qt/qt_sound_player.h"

namespace pelmora {

namespace {

constexpr const char* kLabelFamily = "Courier New";
constexpr int kLabelPixels = 12;   // 9 points at 96 dpi, whatever the display reports
constexpr int kLabel9Pixels = 21;  // 16 points
constexpr int kBevelWidth = 648;
constexpr int kFrame = 4;  // Panel1 inside Shape1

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
// Off, it paints nothing and lets the mouse through to Panel1, as a hidden block would; it is
// never hidden, since showing a widget makes Qt ask the X server where the pointer is.
void SetBlock(QLabel* w, const QColor& c, bool on) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::WindowText, on ? c : QColor(Qt::transparent));
    w->setPalette(pal);
    w->setAutoFillBackground(on);
    w->setAttribute(Qt::WA_TransparentForMouseEvents, !on);
}

QFont LabelFont(int pixels) {
    QFont f(kLabelFamily);
    f.setStyleHint(QFont::TypeWriter);
    f.setPixelSize(pixels);
    return f;
}

// The screen font's glyphs rasterised at the device's resolution.
class DeviceGlyphs final : public GlyphRasterizer {
  public:
    DeviceGlyphs(const QtGlyphRasterizer& font, int scale) : font_(font), scale_(scale) {}
    void Rasterize(char32_t cp, uint8_t style, const GlyphPlacement& place, int cellW, int cellH,
                   uint8_t* coverage) override {
        font_.RasterizeAt(scale_, cp, style, place, cellW, cellH, coverage);
    }

  private:
    const QtGlyphRasterizer& font_;
    int scale_;
};

// Image1 with Image2 over it: the picture the terminal composes, painted where it changed. On a
// scaled display the text is painted again at the device's resolution, so it stays crisp.
class ScreenView final : public QWidget {
  public:
    ScreenView(Program& program, const QtScreenFonts& fonts, QWidget* parent)
        : QWidget(parent), program_(program), fonts_(fonts) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);  // disabled: the mouse reaches Panel1
    }
    // A new font: the device glyphs and layer start again.
    void NewFont() {
        device_.Reset();
        glyphs_.reset();
    }

  protected:
    void paintEvent(QPaintEvent* e) override {
        // Composing brings every changed row up to date; rows beyond this paint's region
        // (changed since the window was told) are asked for again.
        const ScreenDamage composed = program_.Term.Damage();
        QPainter painter(this);
        const QtGlyphRasterizer* font = fonts_.Current();
        const int scale = DeviceScale(devicePixelRatioF());
        if (scale == 1 || !font) {
            const QImage picture = BitmapImage(program_.Compose());
            for (const QRect& r : e->region()) painter.drawImage(r.topLeft(), picture, r);
        } else {
            if (!glyphs_ || device_.Scale() != scale || font != font_) {
                glyphs_ = std::make_unique<DeviceGlyphs>(*font, scale);
                font_ = font;
                device_.Reset();
            }
            Terminal& term = program_.Term;
            device_.Paint(term.screen, scale, glyphs_.get());
            program_.Compose();  // the screen's own picture takes the damage both followed
            const QImage picture = BitmapImage(device_.Compose(term.graphics));
            painter.setRenderHint(QPainter::SmoothPixmapTransform);  // a ratio such as 1.5
            for (const QRect& r : e->region())
                painter.drawImage(
                    QRectF(r), picture,
                    QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale));
        }
        composed.ForEachBand([&](int top, int height) {
            const QRect band(0, top, composed.width, height);
            if (!QRegion(band).subtracted(e->region()).isEmpty()) update(band);
        });
    }

  private:
    Program& program_;
    const QtScreenFonts& fonts_;
    const QtGlyphRasterizer* font_ = nullptr;
    std::unique_ptr<DeviceGlyphs> glyphs_;
    DeviceScreen device_;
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

TForm1::TForm1(const TForm1Setup& setup, QWidget* parent) : QWidget(parent) {
    // The title is also the name the configuration is found under, so it comes first.
    QCoreApplication::setApplicationName(Program::kTitle);
    ownDialogs_.parent = this;
    ownQuery_.parent = this;
    Clock& clock = setup.clock ? *setup.clock : ownClock_;
    // The screen font until the settings name theirs.
    glyphs_ = std::make_unique<QtGlyphRasterizer>(kDefaultFontName,
                                                  QtGlyphRasterizer::Pixels{kDefaultFontPixels});
    SoundPlayer* player = setup.player;
    if (!player) {
        ownPlayer_ = std::make_unique<QtSoundPlayer>();
        player = ownPlayer_.get();
    }
    ConnectDialogRunner* connectDialog = setup.connectDialog;
    if (!connectDialog) {
        ownConnectDialog_ = std::make_unique<QtConnectDialogRunner>(clock);
        connectDialog = ownConnectDialog_.get();
    }
    const std::string configFile = ConfigFilePath(
        std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), AccountHome(), Program::kTitle);
    const std::string paletteFile =
        PaletteFilePath(configFile, QCoreApplication::applicationFilePath().toStdString());
    dialogs_ = setup.dialogs ? setup.dialogs : &ownDialogs_;
    opacity_ = setup.opacity ? setup.opacity : &ownOpacity_;
    Dialogs& dialogs = *dialogs_;
    const ConsolePlatform* console = setup.console;
    if (!console) {
        serverMessages_ = std::make_unique<QueuedServerMessages>(dialogs);
        ownConsolePlatform_ = std::make_unique<ConsolePlatform>(ownConsole_.With(*serverMessages_));
        console = ownConsolePlatform_.get();
    }

    program_ = std::make_unique<Program>(
        ProgramServices{
            .clock = clock,
            .dialogs = dialogs,
            .pump = ownPump_,
            .font = {*glyphs_, glyphs_->TextWidth(), glyphs_->TextHeight()},
            .player = *player,
            .keys = setup.keys ? *setup.keys : ownKeys_,
            .connectDialog = *connectDialog,
            .parts = setup.parts ? *setup.parts : ownParts_,
            .config = setup.config ? *setup.config : ownConfig_,
            .configFilePath = configFile,
            .paletteFilePath = paletteFile,
            .console = console,
            .files = setup.files ? setup.files : &ownFiles_,
            .clipboard = setup.clipboard ? setup.clipboard : &ownClipboard_,
            .fonts = &ownFonts_,
            .query = setup.query ? setup.query : &ownQuery_,
        },
        static_cast<ProgramView&>(*this));
    program_->StartUp();
    ConnectEvents();
    ownKeys_.OnCapsLockChange([this] {
        if (program_) program_->Hurry();
    });
}

TForm1::~TForm1() {
    FormDestroy();
    QObject::disconnect(idleHook_);
    delete rxWake_;  // before the link closes the descriptor it watches
    rxWake_ = nullptr;
    program_.reset();  // stops the threads while the player still exists
}

void TForm1::ConnectEvents() {
    connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(&Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);
    connect(&Timer4, &QTimer::timeout, this, &TForm1::Timer4Timer);
    Timer1.setInterval(Program::kTimer1Interval);
    Timer1.setTimerType(Qt::PreciseTimer);
    Timer3.setInterval(Program::kTimer3Interval);
    Timer4.setInterval(Program::kTimer4Interval);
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
    if (Link().RxWake.Fd() >= 0) {
        rxWake_ = new QSocketNotifier(Link().RxWake.Fd(), QSocketNotifier::Read, this);
        connect(rxWake_, &QSocketNotifier::activated, this, [this] { program_->BytesArrived(); });
    }
}

// Controls, layers and the fixed window geometry around the measured cell.
void TForm1::CreateControls() {
    const Screen& s = Term().screen;
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);  // composed characters arrive as its text
    UseDetectableKeyRepeat();  // a held key is released once, so a held F5 is sent once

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

    Image1 = new ScreenView(*program_, ownFonts_, Panel1);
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
    VTcursor->setObjectName("VTcursor");
    SetBlock(VTcursor, QColor(255, 0, 0), true);
    // Their mouse events are the terminal's; moves count without a button held too.
    for (QWidget* w : {Panel1, static_cast<QWidget*>(VTcursor)}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }

    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName("Panel2");
    Label[9]->setParent(Panel2);
    Label[9]->move(8, 8);
    Panel2->setAutoFillBackground(true);

    Memo1 = new QtSelectMemo(
        Panel1,
        [this] {
            // The font the settings opened, else the one the window started with.
            const QtGlyphRasterizer* g = ownFonts_.Current() ? ownFonts_.Current() : glyphs_.get();
            return g->Font();
        },
        [this](bool attached) { PopupAttached = attached; });

    // The stacking of the layers: text, graphics (composed into Image1), picture, cursor.
    Image1->raise();
    Image3->raise();
    VTcursor->raise();
    Panel2->raise();
    Memo1->raise();

    PlaceControls();
    CreatePopupMenu();
    Status().Image3Width = Image3->width();
}

void TForm1::PlaceControls() {
    const Screen& s = Term().screen;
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
    PopupMenu1->setObjectName("PopupMenu1");
    MenuItem1A = PopupMenu1->addAction("CONNECT", this, [this] { MenuItem1AClick(true); });
    MenuItem1B = PopupMenu1->addAction("DISCONNECT", this, [this] { MenuItem1BClick(); });
    MenuItem2A = PopupMenu1->addAction("LOG to file", this, [this] { program_->StartLog(); });
    MenuItem2B = PopupMenu1->addAction("STOP logging", this, [this] { program_->StopLog(); });
    MenuItem3 = PopupMenu1->addAction("select/copy text", this, [this] { MenuItem3Click(); });
    MenuItem4A = PopupMenu1->addMenu("paste");
    MenuItem4A1 = MenuItem4A->addAction("from clipboard");
    MenuItem4A2 = MenuItem4A->addAction("from text file");
    connect(MenuItem4A, &QMenu::triggered, this, &TForm1::MenuItem4A1and2Click);
    MenuItem4B = PopupMenu1->addAction("CANCEL paste", this, [this] { program_->CancelPaste(); });
    MenuDivider1 = PopupMenu1->addSeparator();
    MenuItem5 = PopupMenu1->addAction("screen font", this, [this] { MenuItem5Click(); });
    MenuItem6 = PopupMenu1->addMenu("font colour");
    auto* colours = new QActionGroup(MenuItem6);
    const char* colourNames[9] = {"",        "Red",  "Green", "Yellow",  "Blue",
                                  "Magenta", "Cyan", "WHITE", "swap B/W"};
    for (int i = 1; i <= 8; ++i) {
        QAction* a = MenuItem6->addAction(colourNames[i]);
        a->setCheckable(true);
        a->setActionGroup(colours);
        MenuItem6Item[i] = a;
    }
    MenuItem6Item[std::clamp(Prog().FontColourItem, 1, 8)]->setChecked(true);
    connect(MenuItem6, &QMenu::triggered, this, &TForm1::MenuItem6MultiClick);
    MenuItem7 = PopupMenu1->addMenu("dimmable text");
    auto* dims = new QActionGroup(MenuItem7);
    const char* dimNames[3] = {"enabled", "bright #1", "bright #2"};
    for (int i = 0; i < 3; ++i) {
        QAction* a = MenuItem7->addAction(dimNames[i]);
        a->setCheckable(true);
        a->setActionGroup(dims);
        MenuItem7Item[i] = a;
    }
    MenuItem7Item[std::clamp(Prog().DimItem, 0, 2)]->setChecked(true);
    connect(MenuItem7, &QMenu::triggered, this, &TForm1::MenuItem7MultiClick);
    MenuItem8 = PopupMenu1->addAction("palette editor", this, [this] { MenuItem8Click(); });
    MenuDivider2 = PopupMenu1->addSeparator();
    MenuItem9 = PopupMenu1->addMenu("clear/reset");
    MenuItem9A = MenuItem9->addAction("graphics layer");
    MenuItem9B = MenuItem9->addAction("text layer");
    MenuItem9C = MenuItem9->addAction("ring buffer");
    MenuItem9D = MenuItem9->addAction("RESET terminal");
    connect(MenuItem9, &QMenu::triggered, this, &TForm1::MenuItem9MultiClick);
    MenuItem10 = PopupMenu1->addMenu("diagnostics");
    auto* diagnostics = new QActionGroup(MenuItem10);
    MenuItem10A = MenuItem10->addAction("off");
    MenuItem10B = MenuItem10->addAction("Rx Data -> console");
    MenuItem10C = MenuItem10->addAction("VT and GFX codes");
    for (QAction* item : {MenuItem10A, MenuItem10B, MenuItem10C}) {
        item->setCheckable(true);
        diagnostics->addAction(item);
    }
    MenuItem10A->setChecked(true);
    connect(MenuItem10, &QMenu::triggered, this, &TForm1::MenuItem10MultiClick);
    MenuItem11 = PopupMenu1->addAction("exit", this, [this] { MenuItem11Click(); });
    MenuDivider3 = PopupMenu1->addSeparator();
    MenuItem12 = PopupMenu1->addAction("Pelmora64 - made by the Pelmora developers");
}

void TForm1::StartTimers() {
    Timer1.start(Program::kTimer1Interval);
    Timer3.start();
    Timer4.start();
}

void TForm1::SetTimer3(bool enabled, int intervalMs) {
    if (Timer3.interval() != intervalMs) Timer3.setInterval(intervalMs);
    if (enabled && !Timer3.isActive())
        Timer3.start();
    else if (!enabled)
        Timer3.stop();
}

void TForm1::SetTimer1(int intervalMs) {
    if (Timer1.isActive()) Timer1.start(intervalMs);
}

void TForm1::StopTimers() {
    Timer1.stop();
    Timer3.stop();
    Timer4.stop();
}

void TForm1::ApplyOpacity(bool alphaBlend, int value) {
    opacity_->Apply(*this, alphaBlend ? value / 255.0 : 1.0);
}

void TForm1::ApplyCaption(const std::string& caption, const std::string& title) {
    setWindowTitle(QString::fromStdString(caption));
    // The application title goes where the platform shows a minimised window's name; it must
    // not leak into the caption, as Qt's application display name would.
    ApplicationTitle = title;
    setWindowIconText(QString::fromStdString(title));
    ownDialogs_.title = QString::fromStdString(title);
}

void TForm1::ApplyStatus(const StatusView& v) {
    for (int i = 1; i <= 8; ++i) {
        const LabelView& l = v.Label[i];
        // A hidden label's caption waits until it shows: set meanwhile, it would cost a
        // repaint's work for nothing to see.
        if ((l.Caption.changed || l.Visible.changed) && l.Visible.value)
            Label[i]->setText(QString::fromStdString(l.Caption.value));
        if (l.Colour.changed) SetBackground(Label[i], l.Colour.value);
        if (l.Visible.changed) Label[i]->setVisible(l.Visible.value);
    }
    if (v.CursorColour.changed || v.CursorVisible.changed)
        SetBlock(VTcursor, ToQColor(StatusColourValue(v.CursorColour.value)),
                 v.CursorVisible.value);
    if (v.Pointer.changed)
        Panel1->setCursor(v.Pointer.value == PointerShape::Hourglass ? Qt::WaitCursor
                                                                     : Qt::ArrowCursor);
    if (v.Caption.changed || v.Title.changed) ApplyCaption(v.Caption.value, v.Title.value);
    if (v.Image3Visible.changed) {
        Image3->move(v.Image3Visible.value ? v.Image3Left : 0, 0);
        Image3->setVisible(v.Image3Visible.value);
    }
    if (v.HidePanel2) HideBellPanel();
}

void TForm1::HideBellPanel() {
    Panel2->hide();
    Panel2->move(0, 0);
}

void TForm1::PlaceCursorBlock(int left, int top) {
    VTcursor->move(left, top);
}

void TForm1::Repaint(const ScreenDamage& damage) {
    damage.ForEachBand([&](int top, int height) { Image1->update(0, top, damage.width, height); });
}

// The layers have the new cell's size: the frame, the area, the cursor block and the fixed
// client size follow; the window stays where it is.
void TForm1::ResizeToCell() {
    static_cast<ScreenView*>(Image1)->NewFont();
    const Screen& s = Term().screen;
    const CellSize cell{s.CellWidth, s.CellHeight};
    const ClientSize client =
        NewClientSize(width(), height(), Panel1->width(), Panel1->height(), cell);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const int areaW = kCols * cell.w, areaH = kRows * cell.h;
    Shape1->setGeometry(Shape1->x(), Shape1->y(), areaW + 2 * kFrame, areaH + 2 * kFrame);
    Panel1->resize(areaW, areaH);
    Image1->setGeometry(0, 0, areaW, areaH);
    VTcursor->resize(cell.w, cell.h);
    if (Image3->isVisible()) Image3->move(areaW - Image3->width(), 0);
    setFixedSize(client.width, client.height);
    Shape1->update();
    // The top-left corner stays, unless the bigger window now runs off the work area.
    if (QScreen* scr = screen()) {
        const QRect area = scr->availableGeometry(), outer = frameGeometry();
        const CellOrigin at = PlaceWithin({outer.x(), outer.y(), outer.width(), outer.height()},
                                          {area.x(), area.y(), area.width(), area.height()});
        if (at.x != outer.x() || at.y != outer.y()) move(at.x, at.y);
    }
}

void TForm1::MenuItem5Click() {
    const Screen& s = Term().screen;
    // The frame around the client area, and what of the window is not the text area.
    const QRect outer = frameGeometry(), inner = geometry();
    const NonTextSize nonText =
        NonTextArea(width(), height(), kCols * s.CellWidth, kRows * s.CellHeight,
                    inner.x() - outer.x(), inner.y() - outer.y());
    QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect work = scr ? scr->availableGeometry() : QRect(0, 0, 1024, 768);
    const CellSize largest = LargestCell(work.width(), work.height(), nonText);
    FontChoice choice = Prog().FontChoiceFor(largest.w, largest.h);
    Prog().Hurry();  // the picture of an open dialog, and its going after
    const bool chosen = RunFontDialog(choice, s.GlyphMap, *dialogs_, Prog().DialogOpen, this);
    Prog().Hurry();
    if (chosen) Prog().ApplyFontChoice(choice);
}

void TForm1::MenuItem6MultiClick(QAction* sender) {
    for (int i = 1; i <= 8; ++i) {
        if (sender != MenuItem6Item[i]) continue;
        sender->setChecked(true);
        Prog().SetFontColour(i);
        Shape1->update();  // the frame follows palette colour 0
    }
}

void TForm1::MenuItem7MultiClick(QAction* sender) {
    for (int i = 0; i < 3; ++i) {
        if (sender != MenuItem7Item[i]) continue;
        sender->setChecked(true);
        Prog().SetDimmableText(i);
    }
}

void TForm1::MenuItem8Click() {
    Screen& s = Term().screen;
    Prog().Hurry();  // the picture of an open dialog, and its going after
    if (RunPaletteEditor(s.Palette, s.SwapBW, Prog().DialogOpen, this)) Shape1->update();
    Prog().Hurry();
}

void TForm1::PopupMenu1Popup() {
    const PopupMenuState m = program_->MenuState();
    MenuItem1A->setVisible(m.ConnectVisible);
    MenuItem1B->setVisible(!m.ConnectVisible);
    // The server's end resets the mode behind the menu's back.
    switch (m.DiagSelection) {
        case kDiagOff: MenuItem10A->setChecked(true); break;
        case kDiagReceived: MenuItem10B->setChecked(true); break;
        case kDiagSequences: MenuItem10C->setChecked(true); break;
    }
    MenuItem2A->setVisible(m.LogVisible);
    MenuItem2B->setVisible(!m.LogVisible);
    MenuItem4A->menuAction()->setVisible(m.PasteVisible);
    MenuItem4B->setVisible(!m.PasteVisible);
    MenuItem4A1->setEnabled(m.PasteSourcesEnabled);
    MenuItem4A2->setEnabled(m.PasteSourcesEnabled);
}

void TForm1::MenuItem4A1and2Click(QAction* sender) {
    program_->StartPaste(sender == MenuItem4A1 ? PasteSource::Clipboard : PasteSource::TextFile);
}

void TForm1::ShowPopup(const QPoint& at) {
    PopupMenu1Popup();
    PopupMenu1->exec(at);
}

void TForm1::PopupAtPointer() {
    ShowPopup(QCursor::pos());
}

void TForm1::ShowMemo(const std::string& text, int width, int height) {
    Memo1->ShowMemo(text, width, height);
}

void TForm1::HideMemo() {
    Memo1->HideMemo();
}

void TForm1::ShowBellPanel(const std::string& caption) {
    QString text = QString::fromStdString(caption);
    text.replace('\r', '\n');
    Label[9]->setText(text);
    Label[9]->adjustSize();
    Panel2->adjustSize();
    Panel2->move((Panel1->width() - Panel2->width()) / 2,
                 (Panel1->height() - Panel2->height()) / 2);
    Panel2->show();
    Panel2->raise();
}

void TForm1::MenuItem9MultiClick(QAction* sender) {
    if (sender == MenuItem9A)
        program_->ClearOrReset(ClearReset::GraphicsLayer);
    else if (sender == MenuItem9B)
        program_->ClearOrReset(ClearReset::TextLayer);
    else if (sender == MenuItem9C)
        program_->ClearOrReset(ClearReset::RingBuffer);
    else if (sender == MenuItem9D)
        program_->ClearOrReset(ClearReset::ResetTerminal);
}

void TForm1::MenuItem10MultiClick(QAction* sender) {
    int32_t mode = -1;
    if (sender == MenuItem10A) mode = kDiagOff;
    if (sender == MenuItem10B) mode = kDiagReceived;
    if (sender == MenuItem10C) mode = kDiagSequences;
    if (mode < 0) return;
    sender->setChecked(true);
    program_->SelectDiagnostics(mode);
}

void TForm1::MenuItem11Click() {
    close();
}

void TForm1::contextMenuEvent(QContextMenuEvent* e) {
    if (PopupAttached) ShowPopup(e->globalPos());
}

// Windows' button and modifier values, as the mouse handlers take them.
namespace {

MouseButton ButtonOf(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton: return MouseButton::Left;
        case Qt::RightButton: return MouseButton::Right;
        case Qt::MiddleButton: return MouseButton::Middle;
        default: return MouseButton::Other;
    }
}

ShiftState ShiftOf(Qt::KeyboardModifiers mods) {
    return ShiftState((mods & Qt::ShiftModifier ? kShift : 0) |
                      (mods & Qt::AltModifier ? kAlt : 0) |
                      (mods & Qt::ControlModifier ? kCtrl : 0));
}

}  // namespace

bool TForm1::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type t = e->type();
    if (t != QEvent::MouseMove && t != QEvent::MouseButtonPress &&
        t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, e);
    MouseSender sender;
    if (watched == Panel1)
        sender.kind = MouseSender::Panel1;
    else if (watched == VTcursor)
        sender.kind = MouseSender::VTcursor;
    else
        return QWidget::eventFilter(watched, e);
    const auto* m = static_cast<QMouseEvent*>(e);
    const QPoint p = m->position().toPoint();
    const ShiftState shift = ShiftOf(m->modifiers());
    switch (t) {
        case QEvent::MouseMove: program_->MouseMove(sender, shift, p.x(), p.y()); break;
        case QEvent::MouseButtonRelease:
            program_->MouseUp(sender, ButtonOf(m->button()), shift, p.x(), p.y());
            break;
        default:  // a second press of a double click is a press too
            program_->MouseDown(sender, ButtonOf(m->button()), shift, p.x(), p.y());
            break;
    }
    // The cursor block's events are handled here: passed on, Panel1 would see them a second
    // time. The right button's context menu follows either way.
    return watched == VTcursor;
}

void TForm1::wheelEvent(QWheelEvent* e) {
    const ShiftState shift = ShiftOf(e->modifiers());
    const int delta = WheelDelta(e->angleDelta(), shift);
    if (program_->MouseWheel(shift, delta))
        e->accept();
    else
        e->ignore();
}

// Key down, then the character unless the key down consumed it.
void TForm1::keyPressEvent(QKeyEvent* e) {
    ownKeys_.Observe(*e);
    KeyMapping m = keysDown_.Press(*e);
    uint16_t vk = m.vk;
    program_->KeyDown(vk, m.shift);
    if (vk != 0 && m.hasChar) program_->KeyPress(m.ch);
}

void TForm1::keyReleaseEvent(QKeyEvent* e) {
    ownKeys_.Observe(*e);
    if (e->isAutoRepeat()) return;
    KeyMapping m = keysDown_.Release(*e);
    program_->KeyUp(m.vk, m.shift);
}

// What the platform's input method composed (dead keys, compose sequences) is typed.
void TForm1::inputMethodEvent(QInputMethodEvent* e) {
    for (char c : CommittedBytes(e->commitString())) program_->KeyPress(c);
    e->accept();
}

// A message box during start-up leaves the application active before the window shows, and no
// change of state follows to activate it: without this the window would stay invisible.
void TForm1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (program_->FirstActivation && QGuiApplication::applicationState() == Qt::ApplicationActive)
        ApplicationPropertiesActivate();
}

void TForm1::closeEvent(QCloseEvent* e) {
    FormDestroy();
    e->accept();
}

}  // namespace pelmora
