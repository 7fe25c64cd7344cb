/*
 * Runs the modal font dialog. The constructor builds and connects the widgets, the first showing
 * queues the font scan, and a change to the controls then redraws the test image through
 * DrawFontTest. The cell, the image and the limit flags it leaves behind are what the magnifier
 * and OK work from. The caller's FontChoice fills the controls and is written only when OK passes
 * its check, so Cancel leaves it untouched.
 */
#include "settings/qt/form4.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <algorithm>

#include "settings/qt/qt_font_measure.h"

namespace pelmora {

namespace {

constexpr int kMagnify = 5;
// About 66 looks at the mouse each second while the image is magnified.
constexpr int kPanTimerMs = 15;
constexpr int kScanPixels = 16;  // any size serves the fixed-pitch test
// Floor for the test area's cell, so that a small or zero monitor limit still leaves an area to
// draw in.
constexpr int kMinCellHeight = 16;
// The window frame around the dialog, before the window manager has drawn it.
constexpr int kFrameAllowance = 16;
// Title bar and frame together, taken off the height; kFrameAllowance is taken off the width.
constexpr int kCaptionAllowance = 48;
constexpr int kShortestList = 60;  // three names

QSpinBox* MakeSpin(QWidget* parent, const char* name, int lo, int hi, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* text) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// The three references are kept, so choice, glyphs and dialogs must outlive the dialog.
TForm4::TForm4(FontChoice& choice, const std::array<char16_t, 256>& glyphs, Dialogs& dialogs,
               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      choice_(choice),
      glyphs_(glyphs),
      dialogs_(dialogs) {
    setWindowTitle("Select Screen Font");
    // First called in FormActivate, so a replacement set between construction and showing takes
    // effect.
    InstalledFonts = [] { return QFontDatabase::families(); };
    MouseInPanel = [this] { return Panel1->mapFromGlobal(QCursor::pos()); };

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setMinimumHeight(160);
    CheckBox5 = MakeCheck(this, "CheckBox5", "show all fonts");
    Label1 = new QLabel("  0 fonts  ", this);
    Label2 = new QLabel("  Select font from the above list . . .  ", this);
    Label3 = new QLabel("  (8 - 00)  ", this);
    Label4 = new QLabel("  (max 00)  ", this);
    LabelS = new QLabel("size :", this);
    // The spin box clamps what it is given: a stored size above 99 shows as 99, and OK would then
    // write back a font of that size.
    SpinEditS = MakeSpin(this, "SpinEditS", 1, 99, 12);
    Button5 = MakeButton(this, "Button5", "points");
    LabelW = new QLabel("+/- W", this);
    SpinEditW = MakeSpin(this, "SpinEditW", -39, 39, 0);
    LabelH = new QLabel("+/- H", this);
    SpinEditH = MakeSpin(this, "SpinEditH", -39, 39, 0);
    LabelX = new QLabel("+/- Xo", this);
    SpinEditX = MakeSpin(this, "SpinEditX", -39, 39, 0);
    LabelY = new QLabel("+/- Yo", this);
    SpinEditY = MakeSpin(this, "SpinEditY", -39, 39, 0);
    CheckBox2 = MakeCheck(this, "CheckBox2", "auto");
    CheckBox3 = MakeCheck(this, "CheckBox3", "auto");
    CheckBox1 = MakeCheck(this, "CheckBox1", "/ zero  ");
    LabelT = new QLabel("--------  test  --------", this);
    Button3 = MakeButton(this, "Button3", "u.line");
    Button4 = MakeButton(this, "Button4", "bold");
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");  // a window onto the image: it clips what does not fit
    // A child of Panel1 outside any layout, so that it can be moved and resized freely behind the
    // panel's edges.
    Image1 = new ClickLabel(Panel1);
    Image1->setObjectName("Image1");
    Button1 = MakeButton(this, "Button1", "Cancel");
    Button2 = MakeButton(this, "Button2", "OK");
    Button2->setDefault(true);  // Return takes the choice, as the OK button checks it
    // A click on these toggles leaves the keyboard focus where it was, for instance in the font
    // list.
    for (QPushButton* b : {Button3, Button4, Button5}) b->setFocusPolicy(Qt::NoFocus);

    // The controls on the left and the test image beside them, in an area sized once: the
    // spin boxes stay under the mouse while the image changes size, and the dialog never
    // grows off the screen.
    controls_ = new QWidget(this);
    auto* grid = new QGridLayout(controls_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(ListBox1, 0, 0, 1, 4);
    grid->addWidget(CheckBox5, 1, 0, 1, 4);
    grid->addWidget(Label1, 2, 0, 1, 4);
    grid->addWidget(Label2, 3, 0, 1, 4);
    grid->addWidget(LabelS, 4, 0);
    grid->addWidget(SpinEditS, 4, 1);
    grid->addWidget(Button5, 4, 2);
    grid->addWidget(LabelW, 5, 0);
    grid->addWidget(SpinEditW, 5, 1);
    grid->addWidget(Label3, 5, 2, 1, 2);
    grid->addWidget(LabelH, 6, 0);
    grid->addWidget(SpinEditH, 6, 1);
    grid->addWidget(Label4, 6, 2, 1, 2);
    grid->addWidget(LabelX, 7, 0);
    grid->addWidget(SpinEditX, 7, 1);
    grid->addWidget(CheckBox2, 7, 2);
    grid->addWidget(LabelY, 8, 0);
    grid->addWidget(SpinEditY, 8, 1);
    grid->addWidget(CheckBox3, 8, 2);
    grid->addWidget(CheckBox1, 9, 0, 1, 2);
    grid->addWidget(LabelT, 10, 0, 1, 2);
    grid->addWidget(Button3, 10, 2);
    grid->addWidget(Button4, 10, 3);
    grid->setRowStretch(11, 1);
    grid->addWidget(Button1, 12, 2);
    grid->addWidget(Button2, 12, 3);
    auto* outer = new QHBoxLayout(this);
    outer->addWidget(controls_, 0, Qt::AlignTop);
    outer->addWidget(Panel1, 0, Qt::AlignTop | Qt::AlignLeft);
    // The window follows the layout's size hint and cannot be resized by hand, so the fixed size
    // of Panel1 decides how large the dialog is.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // What shows later takes its room from the start.
    for (QWidget* w : std::initializer_list<QWidget*>{Label3, Label4, Panel1}) {
        QSizePolicy policy = w->sizePolicy();
        // FormCreate hides these three. Without this the layout would close the gap, and the
        // dialog would jump in size when the first font is drawn.
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    // The chosen font's line is as wide as a long name in bold; a longer one is cut.
    QFont bold = Label1->font();
    bold.setBold(true);
    const int lineWidth = QFontMetrics(bold).horizontalAdvance(
        QString::fromStdString(ChosenFontText("DejaVu Sans Mono Bold Oblique", -99, 99)));
    Label1->setFixedWidth(lineWidth);
    Label2->setFixedWidth(lineWidth);
    // Comes after the label widths are fixed, because the room left for the image is worked out
    // from the size hint of controls_.
    SizeTheTestArea();

    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TForm4::ListBox1SelectionChange);
    for (QSpinBox* s : {SpinEditS, SpinEditW, SpinEditH, SpinEditX, SpinEditY})
        connect(s, &QSpinBox::valueChanged, this, &TForm4::SpinEditChanged);
    connect(CheckBox1, &QCheckBox::toggled, this, &TForm4::CheckBox1Change);
    connect(CheckBox2, &QCheckBox::toggled, this, &TForm4::CheckBox2Change);
    connect(CheckBox3, &QCheckBox::toggled, this, &TForm4::CheckBox3Change);
    connect(CheckBox5, &QCheckBox::toggled, this, &TForm4::CheckBox5Change);
    connect(Button3, &QPushButton::clicked, this, &TForm4::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm4::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm4::Button5Click);
    connect(Image1, &ClickLabel::clicked, this, &TForm4::Image1Click);
    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm4::Button2Click);
    connect(&Timer1, &QTimer::timeout, this, &TForm4::Timer1Timer);
    Timer1.setInterval(kPanTimerMs);
    // Runs for the whole life of the dialog; Timer1Timer returns at once unless the image is
    // magnified.
    Timer1.start();

    FormCreate();
}

// Puts the dialog in its state before a font is chosen: the list, Cancel and OK work, and the rest
// waits. DrawFontTest enables the font controls, while CheckBox5 is enabled at the end of the
// scan.
void TForm4::FormCreate() {
    for (QLabel* l : findChildren<QLabel*>()) l->setMinimumHeight(QFontMetrics(l->font()).height());
    for (QWidget* w : std::initializer_list<QWidget*>{SpinEditS, SpinEditW, SpinEditH, SpinEditX,
                                                      SpinEditY, Button3, Button4, Button5,
                                                      CheckBox1, CheckBox2, CheckBox3, CheckBox5})
        w->setEnabled(false);
    Label3->hide();
    Label4->hide();
    Panel1->hide();
    Magnified = UnderlinePreview = BoldPreview = TooWide = TooTall = TooNarrow = false;
    shown_ = false;
}

// The owner's monitor comes first, then the dialog's own, then the primary one. The fixed
// rectangle only serves when Qt reports no screen, so callers always get a usable size.
QRect TForm4::WorkArea() const {
    QWidget* owner = parentWidget();
    QScreen* s = owner && owner->screen() ? owner->screen() : screen();
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

void TForm4::SizeTheTestArea() {
    const CellSize largest{std::max(choice_.largestCellWidth, kMinCellWidth),
                           std::max(choice_.largestCellHeight, kMinCellHeight)};
    // Qualified because the member image TestImage hides the function of the same name inside the
    // class.
    const TestImageSize want = pelmora::TestImage(largest);
    const QRect area = WorkArea();
    const QMargins m = layout()->contentsMargins();
    // On a short screen (a board's 800 x 480 panel) the font list gives up its room, so the
    // controls below it, OK and Cancel among them, stay on the screen.
    const int overflow =
        controls_->sizeHint().height() + kCaptionAllowance + m.top() + m.bottom() - area.height();
    // With a list hint of 192, an overflow of 100 leaves 92 pixels; an overflow of 150 would leave
    // 42, which is raised to 60.
    if (overflow > 0)
        ListBox1->setFixedHeight(std::max(kShortestList, ListBox1->sizeHint().height() - overflow));
    const int roomW = area.width() - kFrameAllowance - m.left() - m.right() -
                      controls_->sizeHint().width() - layout()->spacing();
    const int roomH = area.height() - kCaptionAllowance - m.top() - m.bottom();
    // The inner max keeps the upper bound at 1 or more, since std::clamp needs it not to be below
    // the lower bound. An image larger than the panel is clipped by it.
    Panel1->setFixedSize(std::clamp(want.width, 1, std::max(roomW, 1)),
                         std::clamp(want.height, 1, std::max(roomH, 1)));
}

// Works on the frame's rectangle, since move() places a window by its frame and not by its client
// area.
void TForm4::KeepOnScreen() {
    const QRect area = WorkArea(), outer = frameGeometry();
    const CellOrigin at = PlaceWithin({outer.x(), outer.y(), outer.width(), outer.height()},
                                      {area.x(), area.y(), area.width(), area.height()});
    if (at.x != outer.x() || at.y != outer.y()) move(at.x, at.y);
}

// Only showings before the scan place the window and queue FormActivate. If two calls get queued,
// the second finds shown_ set and returns.
void TForm4::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (shown_) return;
    const QRect area = WorkArea();
    // Centre minus half the size: in a 1920 x 1040 area at 0,0 an 800 x 600 dialog goes to
    // 560,220.
    move(area.center() - rect().center());
    KeepOnScreen();
    QTimer::singleShot(0, this, &TForm4::FormActivate);  // shown first, so the list grows visibly
}

// A null colour restores the default look. A label does not paint its own background unless
// auto-fill is on, so the palette entry alone would show nothing.
void TForm4::SetLabelColour(QLabel* label, const QColor* colour) {
    if (!colour) {
        label->setAutoFillBackground(false);
        label->setPalette(QPalette());
        return;
    }
    QPalette p = label->palette();
    p.setColor(QPalette::Window, *colour);
    label->setPalette(p);
    label->setAutoFillBackground(true);
}

// The caption must change before the value. A new value signals SpinEditChanged, and with a font
// selected that redraws at once, reading the unit from the caption; the other order would draw the
// new number in the old unit.
void TForm4::SetSize(const SizeSetting& size) {
    Button5->setText(UnitCaption(size.pixels));
    SpinEditS->setValue(size.value);
}

// Lets events run after each name, so the list grows on screen and also takes clicks while it is
// still being filled. Callers must expect a font to be selected, and a test drawn, before their
// loop ends.
void TForm4::AddFont(const QString& name) {
    ListBox1->addItem(name);
    Label1->setText(QString::fromStdString(FontCountText(ListBox1->count())));
    QCoreApplication::processEvents();
}

// Fills the list and then loads the caller's choice into the controls. A wanted font that is not
// installed, or an empty name, leaves nothing selected here and turns the prompt yellow.
void TForm4::FormActivate() {
    if (shown_) return;
    shown_ = true;
    KeepOnScreen();  // the frame is known once the window is mapped
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ListBox1->clear();

    const QString wanted = QString::fromStdString(choice_.name);
    // A size is taken over only when both measures are set; otherwise the spin box keeps its
    // starting 12.
    const bool sized = !wanted.isEmpty() && choice_.pixelHeight != 0 && choice_.pointSize != 0;
    if (sized) SetSize(SizeFromFont(choice_.pixelHeight, choice_.pointSize));

    for (const QString& family : InstalledFonts()) {
        QtTextMeasure m(ScreenQFont(family, kScanPixels));
        // The font already in use is listed even if it is not fixed-pitch, so that it can be found
        // and selected below.
        if (IsFixedPitch(m) || family.compare(wanted, Qt::CaseInsensitive) == 0) AddFont(family);
    }

    // MatchFixedString ignores case, like the comparison in the loop above.
    const auto found = ListBox1->findItems(wanted, Qt::MatchFixedString);
    if (found.isEmpty() || wanted.isEmpty()) {
        const QColor yellow(255, 255, 0);
        SetLabelColour(Label2, &yellow);
    } else {
        // Set again because events ran during the scan, and a font clicked meanwhile enables the
        // size controls.
        if (sized) SetSize(SizeFromFont(choice_.pixelHeight, choice_.pointSize));
        SpinEditW->setValue(choice_.Tuning.CellAdjustW);
        SpinEditH->setValue(choice_.Tuning.CellAdjustH);
        SpinEditX->setValue(choice_.Tuning.GlyphOffsetX);
        SpinEditY->setValue(choice_.Tuning.GlyphOffsetY);
        CheckBox2->setChecked(choice_.Tuning.GlyphCentreX);
        CheckBox3->setChecked(choice_.Tuning.GlyphCentreY);
        CheckBox1->setChecked(choice_.Tuning.SlashedZero);
        // Selected last: with no font selected, the changes above draw nothing, and this one draws
        // once with every setting in place.
        ListBox1->setCurrentItem(found.first());
    }

    Label3->setText(QString::fromStdString(WidthLimitText(choice_.largestCellWidth)));
    Label4->setText(QString::fromStdString(HeightLimitText(choice_.largestCellHeight)));
    QApplication::restoreOverrideCursor();
    // Not before now, so that CheckBox5Change cannot add fonts in the middle of the scan.
    CheckBox5->setEnabled(true);
}

// A list item can be current without being selected, so both are checked. TestFont reads the
// current item without a test of its own and relies on this.
bool TForm4::FontSelected() const {
    return ListBox1->currentItem() != nullptr && ListBox1->currentItem()->isSelected();
}

// The unit has no field of its own: the caption of Button5 holds it, so UnitCaption and
// CaptionMeansPixels must agree on the wording.
FontDescription TForm4::TestFont() const {
    return FontFromSize(ListBox1->currentItem()->text().toStdString(), SpinEditS->value(),
                        CaptionMeansPixels(Button5->text().toStdString()));
}

// Rebuilds the whole preview from the controls, and does nothing without a selected font. Handlers
// can therefore call it at any time, including while the controls are being filled.
void TForm4::DrawFontTest() {
    if (!FontSelected()) return;
    Panel1->show();
    Label3->show();
    Label4->show();
    SetLabelColour(Label2, nullptr);
    {
        QPalette p = SpinEditS->palette();
        p.setColor(QPalette::Base, QColor(255, 255, 0));
        SpinEditS->setPalette(p);
    }
    Magnified = false;

    const FontDescription test = TestFont();
    QFont font = ScreenQFont(test);
    // Measured before underline and bold are put on, so these previews never change the cell or
    // its limit check.
    TestCell =
        CellFromFont(HashWidth(font), HashHeight(font), SpinEditW->value(), SpinEditH->value());
    font.setUnderline(UnderlinePreview);
    font.setBold(BoldPreview);

    const CellLimits limits =
        CheckCell(TestCell, choice_.largestCellWidth, choice_.largestCellHeight);
    TooWide = limits.tooWide;
    TooTall = limits.tooTall;
    TooNarrow = limits.tooNarrow;
    const QColor red(255, 0, 0);
    // Label3 answers for the width in both directions, Label4 for the height only.
    SetLabelColour(Label3, TooWide || TooNarrow ? &red : nullptr);
    SetLabelColour(Label4, TooTall ? &red : nullptr);

    TestGlyphs g;
    g.map = &glyphs_;
    g.slashedZero = CheckBox1->isChecked();
    g.offsetX = SpinEditX->value();
    g.offsetY = SpinEditY->value();
    g.centreX = CheckBox2->isChecked();
    g.centreY = CheckBox3->isChecked();
    // Kept at normal size; Image1Click scales from this copy.
    TestImage = DrawTestImage(font, TestCell, g);

    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setText(QString::fromStdString(ChosenFontText(test.name, test.size, test.height)));
    Label2->setText(QString::fromStdString(CellSizeText(TestCell)));

    Image1->setPixmap(QPixmap::fromImage(TestImage));
    // Back to the panel's corner, since the magnifier may have moved the label.
    Image1->setGeometry(0, 0, TestImage.width(), TestImage.height());

    for (QWidget* w :
         std::initializer_list<QWidget*>{SpinEditS, SpinEditW, SpinEditH, Button3, Button4, Button5,
                                         CheckBox1, CheckBox2, CheckBox3})
        w->setEnabled(true);
    // DrawTestImage ignores an offset on an axis that is centred, so its spin box is disabled.
    SpinEditX->setEnabled(!CheckBox2->isChecked());
    SpinEditY->setEnabled(!CheckBox3->isChecked());
}

void TForm4::ListBox1SelectionChange() {
    DrawFontTest();
}

void TForm4::SpinEditChanged() {
    DrawFontTest();
}

void TForm4::CheckBox1Change() {
    DrawFontTest();
}

void TForm4::CheckBox2Change() {
    SpinEditX->setEnabled(!CheckBox2->isChecked());
    DrawFontTest();
}

void TForm4::CheckBox3Change() {
    SpinEditY->setEnabled(!CheckBox3->isChecked());
    DrawFontTest();
}

// Works once: the box hides itself before AddFont lets events run, so it cannot be toggled again
// midway.
void TForm4::CheckBox5Change() {
    CheckBox5->hide();
    for (const QString& family : InstalledFonts())
        if (ListBox1->findItems(family, Qt::MatchExactly).isEmpty()) AddFont(family);
    // Puts the chosen font's name back in Label1, where AddFont wrote the count.
    DrawFontTest();
}

void TForm4::Button3Click() {
    UnderlinePreview = !UnderlinePreview;
    QFont f = Button3->font();
    // The bold caption shows that the preview is on.
    f.setBold(UnderlinePreview);
    Button3->setFont(f);
    DrawFontTest();
}

void TForm4::Button4Click() {
    BoldPreview = !BoldPreview;
    QFont f = Button4->font();
    f.setBold(BoldPreview);
    Button4->setFont(f);
    DrawFontTest();
}

// Switches between points and pixels, caption first for the same reason as in SetSize.
void TForm4::Button5Click() {
    if (!FontSelected()) return;
    const FontDescription f = TestFont();
    const UnitSwitch u = SwitchUnit(f.size, f.height);
    Button5->setText(UnitCaption(u.setting.pixels));
    // Compared by value and not by u.changed, because the box clamps: going from 99 to 120 stays
    // at 99 and sends no signal.
    const int before = SpinEditS->value();
    if (u.changed) SpinEditS->setValue(u.setting.value);
    // No change of value, no change signal: the picture is redrawn here instead.
    if (SpinEditS->value() == before) DrawFontTest();
}

void TForm4::Image1Click() {
    if (Magnified) {
        Magnified = false;
        DrawFontTest();
        return;
    }
    if (TestImage.isNull()) return;
    Magnified = true;
    // Fast transformation does not smooth, so each pixel becomes a sharp 5 x 5 block.
    const QImage big = TestImage.scaled(TestImage.size() * kMagnify, Qt::IgnoreAspectRatio,
                                        Qt::FastTransformation);
    Image1->setPixmap(QPixmap::fromImage(big));
    Image1->resize(big.size());
}

// Polls the pointer, so panning needs no mouse tracking on the label.
void TForm4::Timer1Timer() {
    if (!Magnified) return;
    const QPoint m = MouseInPanel();
    const CellOrigin at = MagnifierPosition(m.x(), m.y(), Panel1->width(), Panel1->height(),
                                            Image1->width(), Image1->height());
    Image1->move(at.x, at.y);
}

void TForm4::Button1Click() {
    reject();
}

// The flags are those of the last DrawFontTest, which runs on each change of the controls. With a
// message the dialog stays open and choice_ is not touched. The underline and bold previews are
// not stored.
void TForm4::Button2Click() {
    const std::string_view message =
        OkMessage(FontSelected(), CellLimits{TooWide, TooTall, TooNarrow});
    if (!message.empty()) {
        dialogs_.ShowMessage(message);
        return;
    }
    const FontDescription f = TestFont();
    choice_.name = f.name;
    choice_.pixelHeight = f.height;
    choice_.pointSize = f.size;
    choice_.Tuning.CellAdjustW = SpinEditW->value();
    choice_.Tuning.CellAdjustH = SpinEditH->value();
    // Offsets are stored even while centring disables them, so they are still there when it is
    // turned off.
    choice_.Tuning.GlyphOffsetX = SpinEditX->value();
    choice_.Tuning.GlyphOffsetY = SpinEditY->value();
    choice_.Tuning.GlyphCentreX = CheckBox2->isChecked();
    choice_.Tuning.GlyphCentreY = CheckBox3->isChecked();
    choice_.Tuning.SlashedZero = CheckBox1->isChecked();
    accept();
}

bool RunFontDialog(FontChoice& choice, const std::array<char16_t, 256>& glyphs, Dialogs& dialogs,
                   bool& dialogOpen, QWidget* parent) {
    TForm4 dialog(choice, glyphs, dialogs, parent);
    // exec() runs its own event loop, so other code can run and see this flag before the dialog
    // ends.
    dialogOpen = true;
    const bool ok = dialog.exec() == QDialog::Accepted;
    dialogOpen = false;
    return ok;
}

}  // namespace pelmora
