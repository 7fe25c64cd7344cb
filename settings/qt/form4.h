// TForm4, "Select Screen Font": a list of fixed-pitch fonts, the size in points or pixels,
// the cell adjustments and glyph offsets, centring and slashed zero, and a test image of the
// characters 32..255 laid out in cells, which a click magnifies.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <array>
#include <functional>

#include "core/host.h"
#include "settings/font_choice.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace pelmora {

class ClickLabel final : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent*) override { emit clicked(); }
};

class TForm4 final : public QDialog {
    Q_OBJECT
  public:
    // glyphs: the screen's byte-to-code-point table, shown but never changed here.
    TForm4(FontChoice& choice, const std::array<char16_t, 256>& glyphs, Dialogs& dialogs,
           QWidget* parent = nullptr);

    void FormActivate();  // the font scan; runs on the first showing only
    void ListBox1SelectionChange();
    void SpinEditChanged();
    void CheckBox1Change();
    void CheckBox2Change();
    void CheckBox3Change();
    void CheckBox5Change();
    void Button3Click();  // "u.line"
    void Button4Click();  // "bold"
    void Button5Click();  // the unit
    void Image1Click();
    void Timer1Timer();
    void Button1Click();  // "Cancel"
    void Button2Click();  // "OK"
    void DrawFontTest();

    // The dialog state.
    bool Magnified = false;
    bool UnderlinePreview = false;
    bool BoldPreview = false;
    bool TooWide = false;
    bool TooTall = false;
    bool TooNarrow = false;
    CellSize TestCell;

    QListWidget* ListBox1;
    QCheckBox* CheckBox5;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* LabelS;
    QSpinBox* SpinEditS;
    QPushButton* Button5;
    QLabel* LabelW;
    QSpinBox* SpinEditW;
    QLabel* LabelH;
    QSpinBox* SpinEditH;
    QLabel* LabelX;
    QSpinBox* SpinEditX;
    QLabel* LabelY;
    QSpinBox* SpinEditY;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox1;
    QLabel* LabelT;
    QPushButton* Button3;
    QPushButton* Button4;
    QWidget* Panel1;
    ClickLabel* Image1;
    QPushButton* Button1;
    QPushButton* Button2;
    QTimer Timer1;

    // The installed font names in the platform's order, and the mouse over Panel1; tests
    // replace them.
    std::function<QStringList()> InstalledFonts;
    std::function<QPoint()> MouseInPanel;
    QImage TestImage;  // as last drawn, before magnifying

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void FormCreate();
    // The test image's area: sized once, for the largest cell the monitor takes, within the
    // monitor's work area.
    void SizeTheTestArea();
    // Moved back into the work area when it runs off it.
    void KeepOnScreen();
    QRect WorkArea() const;
    bool FontSelected() const;
    FontDescription TestFont() const;
    void AddFont(const QString& name);
    void SetSize(const SizeSetting& size);
    void SetLabelColour(QLabel* label, const QColor* colour);

    FontChoice& choice_;
    const std::array<char16_t, 256>& glyphs_;
    Dialogs& dialogs_;
    QWidget* controls_ = nullptr;
    bool shown_ = false;
};

// The "screen font" menu item's dialog: `choice` is filled by the caller and written by OK.
// `dialogOpen` is set while it runs. True when it ended with OK.
bool RunFontDialog(FontChoice& choice, const std::array<char16_t, 256>& glyphs, Dialogs& dialogs,
                   bool& dialogOpen, QWidget* parent = nullptr);

}  // namespace pelmora
