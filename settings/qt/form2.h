// TForm2, the "Palette Editor": 16 colour labels in two columns, the selected entry's red,
// green and blue in three spin edits, and the reset, save and cancel buttons.
#pragma once

#include <QDialog>
#include <QLabel>
#include <array>
#include <functional>

#include "settings/palette_editor.h"

class QPushButton;
class QSpinBox;

namespace pelmora {

// Independent bytes from the system's random generator.
class QtColourRandom final : public ColourRandom {
  public:
    uint8_t NextByte() override;
};

class ColourLabel final : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent*) override { emit clicked(); }
};

class TForm2 final : public QDialog {
    Q_OBJECT
  public:
    // editPalette: the working copy, the labels' colours after "Save".
    TForm2(PaletteColours& editPalette, const PaletteColours& resetColours, ColourRandom& random,
           QWidget* parent = nullptr);

    void PALnClick(int entry);
    void SpinEditChange();
    void Button1Click();  // "Reset ONE"
    void Button2Click();  // "Reset ALL"
    void Button3Click();  // "Save"
    void Button4Click();  // "Cancel"

    const PaletteEditor& Editor() const { return editor_; }

    std::array<ColourLabel*, 16> Colour{};
    QSpinBox* SpinEdit1;
    QSpinBox* SpinEdit2;
    QSpinBox* SpinEdit3;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;

    // Whether Ctrl is down when a reset button is pressed; tests replace it.
    std::function<bool()> CtrlHeld;

  private:
    void FormCreate();
    void ShowEditor();

    PaletteColours& editPalette_;
    PaletteEditor editor_;
    ColourRandom& random_;
};

// The "palette editor" menu item: the editor shows the real colours; after "Save" the palette
// takes them, swapped again when black and white are swapped. `dialogOpen` is set while it runs.
// True when the palette changed.
bool RunPaletteEditor(PaletteColours& palette, bool swapBW, bool& dialogOpen,
                      QWidget* parent = nullptr);

}  // namespace pelmora
