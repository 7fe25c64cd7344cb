/*
 * Runs the modal dialog in which the user picks a port, a baud rate and a frame such as 8-N-1. The
 * constructor builds the widgets and ends with FormCreate, which fills them from values_. The
 * frame menu writes to values_ at once, while port and baud are written when OK is clicked. Keys,
 * input methods and middle clicks aimed at the two fields pass through eventFilter first. OK with
 * Ctrl held waits for the port to vanish and come back before the dialog accepts.
 */
#include "serial/qt/form3.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace pelmora {

namespace {

constexpr const char* kBaudList[] = {"300",    "600",    "1200",   "1800",   "2400",   "4800",
                                     "9600",   "19200",  "38400",  "57600",  "115200", "230400",
                                     "460800", "576000", "921600", "1152000"};
// Kept to four digits, because ShowCountDown shows just the last four.
constexpr uint64_t kResetWaitMs = 9999;

QString Trimmed(const QString& s) {
    int b = 0, e = s.size();
    while (b < e && s[b].unicode() <= ' ') ++b;
    while (e > b && s[e - 1].unicode() <= ' ') --e;
    return s.mid(b, e - b);
}

void SetTextColour(QLabel* label, const QColor& c) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    label->setPalette(p);
}

}  // namespace

TForm3::TForm3(ConnectDialogValues& values, const PortDiscovery& discovery, Clock& clock,
               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      values_(values),
      discovery_(discovery),
      clock_(clock) {
    setWindowTitle("Connect . . .");
    // Asks the window system for the keys held at this moment, not those of the last event.
    // Button2Click takes an empty CtrlHeld as not held.
    CtrlHeld = [] { return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier; };

    Label1 = new QLabel("Serial port:", this);
    Label2 = new QLabel("Baud rate:", this);
    ComboBox1 = new DropDownComboBox(this);
    ComboBox2 = new QComboBox(this);
    CheckBox1 = new QCheckBox("edit", this);
    Label3 = new QLabel("8-N-1", this);
    Button1 = new QPushButton("Cancel", this);
    Button2 = new QPushButton("OK", this);
    PopupMenu1 = new QMenu(this);
    PopupMenu2 = new QMenu(this);

    for (QComboBox* box : {static_cast<QComboBox*>(ComboBox1), ComboBox2}) {
        // Must come before the uses of lineEdit() below, which is null while the box is not
        // editable.
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumContentsLength(16);
        // The empty PopupMenu2 stands in for the edit field's own context menu.
        for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(box->lineEdit())}) {
            w->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(w, &QWidget::customContextMenuRequested, this,
                    [this, w](const QPoint& pos) { PopupMenu2->popup(w->mapToGlobal(pos)); });
            // The box and its line edit are both watched, since either can receive the events;
            // eventFilter treats the pair as one field.
            w->installEventFilter(this);
        }
        box->lineEdit()->setAcceptDrops(false);
    }
    ComboBox2->setEditText("38400");
    ComboBox1->onDropDown = [this] { ComboBox1DropDown(); };
    // The port field takes text while "edit" is ticked, the baud field never, whatever its
    // source: the key rule sees keys only, so the fields are also read-only and the event
    // filter turns away an input method's commit and a middle-click paste.
    ComboBox1->lineEdit()->setReadOnly(true);
    ComboBox2->lineEdit()->setReadOnly(true);
    connect(CheckBox1, &QCheckBox::toggled, this,
            [this](bool on) { ComboBox1->lineEdit()->setReadOnly(!on); });

    for (QWidget* w : {static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(Button1),
                       static_cast<QWidget*>(Button2)})
        w->setFocusPolicy(Qt::NoFocus);
    for (QPushButton* b : {Button1, Button2}) {
        // QDialog clicks a default or auto-default button on Enter. With both off, the fields' key
        // rule and keyPressEvent decide what Enter does.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);

    Label3->setAlignment(Qt::AlignCenter);
    Label3->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Label3, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(Label3->mapToGlobal(pos)); });

    QMenu* data = PopupMenu1->addMenu("Data Bits");
    for (const char* t : {"5", "6", "7", "8"}) data->addAction(t);
    QMenu* parity = PopupMenu1->addMenu("Parity");
    for (const char* t : {"none", "odd", "even"}) parity->addAction(t);
    QMenu* stop = PopupMenu1->addMenu("Stop Bits");
    for (const char* t : {"1", "2"}) stop->addAction(t);
    PopupMenu1->addAction("Reset");
    // Actions in the submenus arrive here too, and MenuItemClick tells them apart by text alone.
    // The texts must therefore stay distinct across the submenus and match the ones compared
    // there.
    connect(PopupMenu1, &QMenu::triggered, this, &TForm3::MenuItemClick);

    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(CheckBox1, 0, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(ComboBox2, 1, 1);
    grid->addWidget(Label3, 1, 2);
    grid->addWidget(Button1, 2, 1, Qt::AlignRight);
    grid->addWidget(Button2, 2, 2);

    FormCreate();
}

void TForm3::FormCreate() {
    // Only 7 and 8 data bits can be chosen.
    for (QAction* a : PopupMenu1->actions()) {
        if (!a->menu() || a->text() != "Data Bits") continue;
        for (QAction* d : a->menu()->actions())
            if (d->text() == "5" || d->text() == "6") d->setVisible(false);
    }
    // A port the user typed, and connected to, is offered again though no list shows it.
    if (values_.DialogPortTyped) typedPort_ = QString::fromStdString(values_.DialogPort);
    // typedPort_ has to be set before this call, since FillPorts adds it to the list.
    FillPorts();
    ComboBox1->setCurrentIndex(0);
    for (const char* b : kBaudList) ComboBox2->addItem(b);

    int found = -1;
    const QString port = QString::fromStdString(values_.DialogPort);
    for (int i = 0; i < ComboBox1->count(); ++i)
        if (ComboBox1->itemText(i) == port) found = i;
    // The frame is kept only together with its port. When the port is no longer offered, the first
    // entry stays selected and the frame returns to the default; the baud rate below is still
    // taken over.
    if (found >= 0)
        ComboBox1->setCurrentIndex(found);
    else
        values_.DialogFrame = std::string(kDefaultFrame);

    // A rate that is not in kBaudList, such as 250000, falls back to 38400.
    const int baud = ComboBox2->findText(QString::number(values_.DialogBaud), Qt::MatchExactly);
    ComboBox2->setCurrentIndex(baud >= 0 ? baud : ComboBox2->findText("38400"));
    Label3->setText(QString::fromStdString(values_.DialogFrame));
}

void TForm3::FillPorts() {
    // listed_ holds what discovery returned, without the typed port added below. Button2Click
    // relies on this to tell a typed name from a listed one.
    discovery_.ListSerialPorts(listed_);
    ComboBox1->clear();
    for (const std::string& p : listed_) {
        ComboBox1->addItem(QString::fromStdString(p));
        const std::string info = discovery_.PortDescription(p);
        if (!info.empty())
            ComboBox1->setItemData(ComboBox1->count() - 1, QString::fromStdString(info),
                                   Qt::ToolTipRole);
    }
    if (!typedPort_.isEmpty() && ComboBox1->findText(typedPort_, Qt::MatchExactly) < 0)
        ComboBox1->addItem(typedPort_);
}

void TForm3::ComboBox1DropDown() {
    // Saved first because refilling the list replaces the text in the field. If the same text is
    // offered again it is selected, otherwise the first entry is.
    const QString text = ComboBox1->currentText();
    FillPorts();
    ComboBox1->setCurrentIndex(0);
    const int i = ComboBox1->findText(text, Qt::MatchExactly);
    if (i >= 0) ComboBox1->setCurrentIndex(i);
}

void TForm3::MenuItemClick(QAction* item) {
    const QString t = item->text();
    std::string& f = values_.DialogFrame;
    // The characters at positions 0, 2 and 4 are overwritten in place, so a string of another
    // shape is replaced first. From "8-N-1", "even" gives "8-E-1" and then "2" gives "8-E-2".
    if (!WellFormedFrame(f)) f = std::string(kDefaultFrame);
    if (t == "5" || t == "6" || t == "7" || t == "8") f[0] = t[0].toLatin1();
    if (t == "none") f[2] = 'N';
    if (t == "odd") f[2] = 'O';
    if (t == "even") f[2] = 'E';
    if (t == "1" || t == "2") f[4] = t[0].toLatin1();
    if (t == "Reset") f = std::string(kDefaultFrame);
    Label3->setText(QString::fromStdString(f));
}

// Setting key to 0 tells eventFilter to swallow the press; a key left as it is goes on to the
// widget. Up, Down and the Tab keys pass so that the user can still change the selection and move
// between the fields.
void TForm3::ComboBoxANYKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers) {
    if (sender == ComboBox1 && CheckBox1->isChecked()) return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Button2->click();
        key = 0;
    } else if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Tab ||
               key == Qt::Key_Backtab) {
        return;
    } else {
        key = 0;
    }
}

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
    // Returning true from this filter stops the event and false lets it through to the field.
    const bool portField = watched == ComboBox1 || watched == ComboBox1->lineEdit();
    const bool takesText = portField && CheckBox1->isChecked();
    switch (event->type()) {
        case QEvent::KeyPress: break;
        case QEvent::InputMethod:
            if (takesText) return false;
            event->ignore();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // The middle button pastes the selection.
            if (takesText || static_cast<QMouseEvent*>(event)->button() != Qt::MiddleButton)
                return false;
            event->ignore();
            return true;
        default: return QDialog::eventFilter(watched, event);
    }
    // The filter is installed on the two boxes and their line edits, so whatever is not the port
    // field is the baud field.
    QObject* sender =
        portField ? static_cast<QObject*>(ComboBox1) : static_cast<QObject*>(ComboBox2);
    auto* k = static_cast<QKeyEvent*>(event);
    int key = k->key();
    // Enter while a port name is typed ends there: it must not reach the dialog, where it
    // would confirm.
    if (takesText && (key == Qt::Key_Return || key == Qt::Key_Enter)) return true;
    ComboBoxANYKeyDown(sender, key, k->modifiers());
    return key == 0;
}

void TForm3::keyPressEvent(QKeyEvent* event) {
    // No default button, and Escape does nothing. Enter from outside both fields (the fields
    // have their own rule) confirms as OK does.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            if (Button2->isEnabled()) Button2->click();
            return;
        // Accepted here because QDialog's own handler would reject the dialog on Escape.
        case Qt::Key_Escape: event->accept(); return;
        default: QDialog::keyPressEvent(event);
    }
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Subtracts the middle of the dialog from the middle of the free screen area. With 1920 x 1080
    // free from the origin and a 300 x 150 dialog, (959, 539) less (149, 74) gives (810, 465).
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TForm3::Button1Click() {
    done(QDialog::Rejected);
}

void TForm3::ShowCountDown(uint64_t deadline) {
    // Adding 50000 gives the number five digits, so its last four are the time left with leading
    // zeros: 42 ms left gives 50042 and shows "0042ms", 9999 left gives 59999 and shows "9999ms".
    const std::string v = std::to_string(deadline - clock_.NowMs() + 50000);
    Label3->setText(QString::fromStdString(v.substr(v.size() - 4) + "ms"));
}

// Waits while the port's presence equals present: true waits for it to vanish, false for it to
// return. Running out of time ends the wait without an error. Events are processed in each round
// so that the count-down is painted and the window stays responsive.
void TForm3::WaitForPort(bool present, uint64_t deadline) {
    while (discovery_.PortPresent(values_.DialogPort) == present && clock_.NowMs() < deadline) {
        ShowCountDown(deadline);
        QCoreApplication::processEvents();
        clock_.SleepMs(5);  // spares the processor; the count-down still moves smoothly
    }
}

void TForm3::Button2Click() {
    // The placeholder is no port, so OK then ends like Cancel and leaves port and baud in values_
    // untouched.
    if (ComboBox1->currentText() ==
        QString::fromUtf8(kNoPortsFound.data(), static_cast<int>(kNoPortsFound.size()))) {
        done(QDialog::Rejected);
        return;
    }
    values_.DialogPort = Trimmed(ComboBox1->currentText()).toStdString();
    // Compares exactly, case included, and after trimming: a listed name typed with a blank after
    // it still counts as listed.
    values_.DialogPortTyped =
        std::find(listed_.begin(), listed_.end(), values_.DialogPort) == listed_.end();
    bool ok = false;
    // toInt fails on text that is not wholly a number or does not fit an int; the default rate is
    // used then.
    const int baud = Trimmed(ComboBox2->currentText()).toInt(&ok, 10);
    values_.DialogBaud = ok ? baud : kDefaultBaud;

    if (CtrlHeld && CtrlHeld()) {
        // Remembered because a hidden form means "closed" later on only if it was showing when the
        // wait began.
        const bool shown = isVisible();
        // WaitForPort processes events, so with the buttons left on a second click could start
        // this method again inside itself.
        Button1->setEnabled(false);
        Button2->setEnabled(false);
        // One deadline serves both waits: if the port takes 4000 ms to vanish, 5999 ms remain for
        // its return.
        const uint64_t deadline = clock_.NowMs() + kResetWaitMs;
        SetTextColour(Label3, QColor(0x80, 0x00, 0x00));
        WaitForPort(true, deadline);
        SetTextColour(Label3, QColor(0x00, 0x80, 0x00));
        WaitForPort(false, deadline);
        clock_.SleepMs(100);
        // Closing the window has already rejected the dialog; going on to done would turn that
        // result into Accepted.
        if (shown && !isVisible()) return;  // closed from the title bar meanwhile
    }
    done(QDialog::Accepted);
}

// The form is built anew for each call, so it starts from the given values and a fresh port list.
// Cancel and closing the window both return false.
bool QtConnectDialogRunner::ShowConnectDialog(ConnectDialogValues& values) {
    TForm3 form(values, discovery_, clock_);
    return form.exec() == QDialog::Accepted;
}

}  // namespace pelmora
