/*
 * Shows a PaletteEditor as a modal dialog. User events go to the editor first, and ShowEditor then
 * redraws the labels and spin edits from it, so the editor holds the state and the widgets follow.
 * The colours reach the caller in two steps: Save copies them to the working palette, and
 * RunPaletteEditor converts that back once the dialog was accepted.
 */
#include "settings/qt/form2.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QSpinBox>

#include "settings/colour_modes.h"

namespace pelmora {

namespace {

constexpr const char* kCaptions[16] = {"BLACK", "Red",     "Green", "Yellow", "Blue",  "Magenta",
                                       "Cyan",  "WHITE",   "Gray",  "Red",    "Green", "Yellow",
                                       "Blue",  "Magenta", "Cyan",  "WHITE"};

// Red is the low byte of a ColourValue, as PaletteEditor packs it.
QColor ToQColor(ColourValue c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

}  // namespace

uint8_t QtColourRandom::NextByte() {
    // The bound is exclusive, so the result is 0..255 and the cast loses nothing.
    return uint8_t(QRandomGenerator::global()->bounded(256));
}

TForm2::TForm2(PaletteColours& editPalette, const PaletteColours& resetColours,
               ColourRandom& random, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      editPalette_(editPalette),
      editor_(editPalette, resetColours),
      random_(random) {
    setWindowTitle("Palette Editor");
    // Asks for the keys at the time of the call, so Ctrl counts when the button's click is
    // handled, not when the dialog opened.
    CtrlHeld = [] { return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier; };

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("dimmed", this), 0, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel("normal", this), 0, 2, Qt::AlignCenter);
    for (int i = 0; i < 16; ++i) {
        auto* l = new ColourLabel(kCaptions[i], this);
        l->setObjectName(QString("Colour%1").arg(i));
        // The fixed size keeps the grid still when ShowEditor gives the selected label a larger,
        // bold font.
        l->setFixedSize(110, 30);
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
        connect(l, &ColourLabel::clicked, this, [this, i] { PALnClick(i); });
        Colour[i] = l;
        // Entries 0..7 fill the \"dimmed\" column and 8..15 the \"normal\" one, so a colour and
        // its brighter partner share a row: entry 10 goes to row 3, column 2, beside entry 2.
        grid->addWidget(l, 1 + i % 8, 1 + i / 8);
    }
    for (int i = 0; i < 8; ++i)
        grid->addWidget(new QLabel(QString::number(i), this), 1 + i, 0, Qt::AlignRight);

    auto* spins = new QHBoxLayout;
    const char* names[3] = {"Red:", "Green:", "Blue:"};
    QSpinBox** edits[3] = {&SpinEdit1, &SpinEdit2, &SpinEdit3};
    for (int k = 0; k < 3; ++k) {
        spins->addWidget(new QLabel(names[k], this));
        auto* s = new QSpinBox(this);
        s->setRange(0, 255);
        s->setObjectName(QString("SpinEdit%1").arg(k + 1));
        // SpinEditChange reads all three spin edits, so no value may change before the loop has
        // made them all; the first values are set in FormCreate, with signals blocked.
        connect(s, &QSpinBox::valueChanged, this, [this] { SpinEditChange(); });
        spins->addWidget(s);
        *edits[k] = s;
    }
    grid->addLayout(spins, 9, 0, 1, 3);

    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton("Reset ONE", this);
    Button2 = new QPushButton("Reset ALL", this);
    Button4 = new QPushButton("Cancel", this);
    Button3 = new QPushButton("Save", this);
    for (QPushButton* b : {Button1, Button2, Button4, Button3}) {
        // The buttons take no focus, so it stays in the spin edit being used, and without
        // auto-default Enter typed there does not press one of them.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm2::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm2::Button4Click);
    grid->addLayout(buttons, 10, 0, 1, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Comes last because it fills the labels and spin edits made above and measures the finished
    // layout.
    FormCreate();
}

void TForm2::FormCreate() {
    ShowEditor();
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        // The size must be settled first, as rect() gives the centre that is placed on the
        // screen's centre.
        adjustSize();
        move(s->availableGeometry().center() - rect().center());
    }
}

// The labels, their captions and the spin edits as the editor holds them; the spin edits are
// set without reporting, the editor has already taken the values.
void TForm2::ShowEditor() {
    for (int i = 0; i < 16; ++i) {
        QPalette pal = Colour[i]->palette();
        pal.setColor(QPalette::Window, ToQColor(editor_.LabelColours()[i]));
        pal.setColor(QPalette::WindowText, ToQColor(editor_.Caption(i)));
        Colour[i]->setPalette(pal);
        QFont f = Colour[i]->font();
        const bool selected = i == editor_.Selected();
        f.setBold(selected);
        f.setPointSize(selected ? 12 : 10);
        Colour[i]->setFont(f);
    }
    QSpinBox* edits[3] = {SpinEdit1, SpinEdit2, SpinEdit3};
    for (int k = 0; k < 3; ++k) {
        // A reported change would call SpinEditChange after the first setValue, and the new red
        // would be stored with the green and blue still shown for the previous entry. The blocker
        // lasts for one turn of the loop.
        QSignalBlocker quiet(edits[k]);
        edits[k]->setValue(editor_.Spin[k]);
    }
}

void TForm2::PALnClick(int entry) {
    editor_.Select(entry);
    ShowEditor();
}

void TForm2::SpinEditChange() {
    // All three are copied, whichever one changed, because the editor builds the label's colour
    // from the full set.
    editor_.Spin[0] = SpinEdit1->value();
    editor_.Spin[1] = SpinEdit2->value();
    editor_.Spin[2] = SpinEdit3->value();
    editor_.SpinEditChange();
    ShowEditor();
}

void TForm2::Button1Click() {
    editor_.ResetOne(CtrlHeld(), random_);
    ShowEditor();
}

void TForm2::Button2Click() {
    editor_.ResetAll(CtrlHeld(), random_);
    ShowEditor();
}

void TForm2::Button3Click() {
    // The one place where the dialog writes to the working palette; it must come before accept(),
    // after which RunPaletteEditor reads it.
    editPalette_ = editor_.LabelColours();
    accept();
}

void TForm2::Button4Click() {
    reject();
}

// Returns true when the user saved; otherwise `palette` is left unchanged. The working colours,
// the reset colours and the random source are declared before the dialog and so outlive it.
bool RunPaletteEditor(PaletteColours& palette, bool swapBW, bool& dialogOpen, QWidget* parent) {
    PaletteColours edit = EditorColours(palette, swapBW);
    const PaletteColours reset = kDefaultPalette;
    QtColourRandom random;
    TForm2 dialog(edit, reset, random, parent);
    // exec() runs its own event loop, so other handlers of the program can run meanwhile; the flag
    // tells them that the editor is open.
    dialogOpen = true;
    const bool saved = dialog.exec() == QDialog::Accepted;
    // Uses the same swapBW as EditorColours above, so that the conversion back matches the one
    // made on opening.
    if (saved) palette = ColoursFromEditor(edit, swapBW);
    dialogOpen = false;
    return saved;
}

}  // namespace pelmora
