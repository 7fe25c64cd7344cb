// The palette editor and the screen font dialog driven offscreen with the machine's fonts.
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include "settings/qt/form2.h"
#include "settings/qt/form4.h"
#include "settings/qt/qt_font_measure.h"
#include "support/recording_dialogs.h"
#include "terminal/glyph_map.h"

using namespace pelmora;

namespace {

// Both families have to be installed where the tests run: the measurements and the fixed-pitch
// check use the real fonts, and the expected labels and pixels depend on them.
constexpr const char* kMono = "DejaVu Sans Mono";
constexpr const char* kProportional = "DejaVu Sans";

// A predictable source of bytes, so that a test can name the exact colours a random reset gives.
class CountingRandom final : public ColourRandom {
  public:
    // Gives 11, 22, 33 and so on. The cast keeps the low eight bits, so the 24th byte is 264 - 256
    // = 8.
    uint8_t NextByte() override { return uint8_t(n++ * 11); }
    int n = 1;
};

QColor Ground(QLabel* l) {
    return l->palette().color(QPalette::Window);
}
QColor Text(QLabel* l) {
    return l->palette().color(QPalette::WindowText);
}
// The fill flag is checked as well as the colour, because a label with autoFillBackground off does
// not paint its Window colour even when the palette holds one.
bool Coloured(QLabel* l, QColor c) {
    return l->autoFillBackground() && Ground(l) == c;
}

// A choice measured in points. The positive one of pointSize and pixelHeight is the unit in use,
// and the negative one holds the converted size: 12 points give a pixelHeight of -16. The 40 and
// 60 are the cell limits that the form shows and that OK enforces.
FontChoice MonoChoice(int points = 12) {
    FontChoice c;
    c.name = kMono;
    c.pointSize = points;
    c.pixelHeight = -PointsToPixels(points, kScreenDpi);
    c.largestCellWidth = 40;
    c.largestCellHeight = 60;
    return c;
}

// Keeps a font form together with the objects it works on. Members are built in the order of their
// declaration, so form has to stay last: its constructor is handed choice, glyphs and dialogs.
// Tests read choice after OK to see what was stored, and dialogs.log to see which messages came
// up.
struct FontRig {
    explicit FontRig(FontChoice c) : choice(std::move(c)), form(choice, glyphs, dialogs) {
        // Replaced before FormActivate runs the scan, so the list does not depend on what else the
        // machine has installed. The proportional font comes first on purpose of order: a list
        // that starts with kMono shows that filtering or appending took place.
        form.InstalledFonts = [] { return QStringList{kProportional, kMono, "DejaVu Serif"}; };
    }
    // Keeps the row order, so comparisons check the order of the fonts as well as their presence.
    QStringList Listed() const {
        QStringList out;
        for (int i = 0; i < form.ListBox1->count(); ++i) out << form.ListBox1->item(i)->text();
        return out;
    }
    FontChoice choice;
    GlyphTable glyphs = DefaultGlyphMap();
    RecordingDialogs dialogs;
    TForm4 form;
};

}  // namespace

// Each test builds its own forms and mostly calls their handlers directly without showing them.
// The last two tests show the font dialog, since they check real positions on the screen, and the
// swap test runs the palette editor in its own modal loop.
class SettingsDialogsTest : public QObject {
    Q_OBJECT

  private slots:
    // The caption is black or white by the luma of its ground. The cases here and in the next test
    // put the change to black above 61 and no higher than 128.
    void paletteEditorShowsEntriesWithReadableCaptions() {
        PaletteColours edit = kDefaultPalette;
        // Red is in the low byte, then green, then blue: 0x00FFFF has 0xFF in the two low bytes
        // and is yellow.
        edit[3] = 0x00FFFF;  // (255, 255, 0)
        CountingRandom random;
        TForm2 f(edit, kDefaultPalette, random);
        QCOMPARE(f.windowTitle(), QString("Palette Editor"));
        QCOMPARE(f.Colour[0]->text(), QString("BLACK"));
        QCOMPARE(f.Colour[7]->text(), QString("WHITE"));
        QCOMPARE(f.Colour[8]->text(), QString("Gray"));
        QCOMPARE(f.Colour[13]->text(), QString("Magenta"));
        QCOMPARE(f.Colour[5]->size(), QSize(110, 30));
        QCOMPARE(Ground(f.Colour[3]), QColor(255, 255, 0));
        QCOMPARE(Text(f.Colour[3]), QColor(0, 0, 0));         // luma 236
        QCOMPARE(Text(f.Colour[12]), QColor(255, 255, 255));  // (0, 0, 255): luma 18
        QCOMPARE(Text(f.Colour[8]), QColor(0, 0, 0));         // (128, 128, 128): luma 128
        // Entry 0 is selected when the editor opens, and the selected entry is marked by a larger
        // bold caption.
        QVERIFY(f.Colour[0]->font().bold());
        QCOMPARE(f.Colour[0]->font().pointSize(), 12);
        QVERIFY(!f.Colour[1]->font().bold());
        QCOMPARE(f.Button1->text(), QString("Reset ONE"));
        QCOMPARE(f.Button2->text(), QString("Reset ALL"));
        QCOMPARE(f.Button3->text(), QString("Save"));
        QCOMPARE(f.Button4->text(), QString("Cancel"));
        // With no focus policy, clicking the button does not take the keyboard focus away from
        // where it was.
        QCOMPARE(f.Button1->focusPolicy(), Qt::NoFocus);
        QCOMPARE(f.SpinEdit1->maximum(), 255);
    }

    void clickingAnEntryAndTurningASpinEditRecoloursItAtOnce() {
        PaletteColours edit = kDefaultPalette;
        CountingRandom random;
        TForm2 f(edit, kDefaultPalette, random);
        f.Colour[11]->setFocus();
        QTest::mouseClick(f.Colour[11], Qt::LeftButton);
        // Selecting an entry moves the bold mark to it, puts the old one back to 10 points, and
        // loads the red, green and blue parts into the three spin edits.
        QCOMPARE(f.Editor().Selected(), 11);
        QVERIFY(f.Colour[11]->font().bold());
        QVERIFY(!f.Colour[0]->font().bold());
        QCOMPARE(f.Colour[0]->font().pointSize(), 10);
        QCOMPARE(f.SpinEdit1->value(), 255);
        QCOMPARE(f.SpinEdit2->value(), 255);
        QCOMPARE(f.SpinEdit3->value(), 0);
        f.SpinEdit2->setValue(10);  // one spin edit, and the label follows
        QCOMPARE(Ground(f.Colour[11]), QColor(255, 10, 0));
        // Red gives about 0.21 * 255 = 54 and green about 0.72 * 10 = 7. The sum of 61 is dark
        // enough for the caption to turn white.
        QCOMPARE(Text(f.Colour[11]), QColor(255, 255, 255));  // luma 54 + 7
        QCOMPARE(edit[11], kDefaultPalette[11]);              // nothing is copied before Save
        f.Button3->click();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        // Save packs the parts with red lowest: 255 is 0xFF, 10 is 0x0A in the middle byte, and
        // blue is 0.
        QCOMPARE(edit[11], ColourValue(0x000AFF));
    }

    void resetAllThenCancelLeavesThePaletteAlone() {
        PaletteColours edit;
        // A fill that differs from the defaults makes both the reset and an unwanted write to the
        // caller's palette visible.
        edit.fill(0x123456);
        const PaletteColours before = edit;
        CountingRandom random;
        TForm2 f(edit, kDefaultPalette, random);
        // The key state is replaced, so a Ctrl key really held down cannot turn the plain reset
        // into a random one.
        f.CtrlHeld = [] { return false; };
        f.PALnClick(4);
        f.Button2->click();
        // The grounds are compared with the defaults unpacked by hand, low byte first, which also
        // checks the byte order in all 16 entries.
        for (int i = 0; i < 16; ++i)
            QCOMPARE(Ground(f.Colour[i]),
                     QColor(int(kDefaultPalette[i] & 0xFF), int((kDefaultPalette[i] >> 8) & 0xFF),
                            int(kDefaultPalette[i] >> 16)));
        // Reset ALL changes the colours but leaves the selection where it was.
        QCOMPARE(f.Editor().Selected(), 4);
        f.Button4->click();
        QCOMPARE(f.result(), int(QDialog::Rejected));
        QCOMPARE(edit, before);

        // Ctrl: random values for the selected entry only.
        TForm2 g(edit, kDefaultPalette, random);
        g.CtrlHeld = [] { return true; };
        g.PALnClick(2);
        g.Button1->click();
        // The first three bytes go to red, green and blue in that order. The generator is shared
        // with the form above, so starting at 11 also shows that the reset without Ctrl drew
        // nothing from it.
        QCOMPARE(g.SpinEdit1->value(), 11);
        QCOMPARE(g.SpinEdit2->value(), 22);
        QCOMPARE(g.SpinEdit3->value(), 33);
        QCOMPARE(Ground(g.Colour[2]), QColor(11, 22, 33));
        // The neighbour still has the fill colour: 0x123456 is red 0x56, green 0x34, blue 0x12.
        QCOMPARE(Ground(g.Colour[3]), QColor(0x56, 0x34, 0x12));
    }

    void editorShowsRealColoursWhileSwappedAndSaveKeepsTheSwap() {
        PaletteColours pal = kDefaultPalette;
        // The palette goes in with entries 0 and 15 exchanged, the state in which the caller holds
        // it while black and white are swapped.
        SwapBlackWhite(pal);
        bool dialogOpen = false;
        bool sawOpen = false;
        QColor shown0, shown15;
        // Queued before the editor starts, because RunPaletteEditor does not return until its
        // dialog closes. The timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* f = qobject_cast<TForm2*>(QApplication::activeModalWidget());
            QVERIFY(f);
            // Copied while the dialog is up, since the flag is false again by the time
            // RunPaletteEditor returns.
            sawOpen = dialogOpen;
            shown0 = Ground(f->Colour[0]);
            shown15 = Ground(f->Colour[15]);
            f->PALnClick(1);
            f->SpinEdit3->setValue(200);
            f->Button3->click();
        });
        QVERIFY(RunPaletteEditor(pal, true, dialogOpen));
        QVERIFY(sawOpen);
        QVERIFY(!dialogOpen);
        QCOMPARE(shown0, QColor(0, 0, 0));
        QCOMPARE(shown15, QColor(255, 255, 255));
        // The editor showed entry 0 as black and entry 15 as white, yet saving hands them back
        // exchanged, as they came in.
        QCOMPARE(pal[0], 0xFFFFFFu);
        QCOMPARE(pal[15], 0x000000u);
        // Only blue was changed: 200 is 0xC8 in the high byte, above the entry's own red of 0x80.
        QCOMPARE(pal[1], ColourValue(0xC80080));
    }

    void fontScanListsFixedPitchFontsAndTheOneInUse() {
        // The empty choice names no font, so nothing can be selected after the scan and the prompt
        // has to appear.
        FontRig r(FontChoice{});
        QCOMPARE(r.form.windowTitle(), QString("Select Screen Font"));
        QCOMPARE(r.form.Label1->text(), QString("  0 fonts  "));
        QVERIFY(!r.form.CheckBox5->isEnabled());
        QVERIFY(!r.form.SpinEditS->isEnabled());
        // isVisibleTo asks whether the panel would show if the form did. isVisible would be false
        // in any case, as this form is never shown.
        QVERIFY(!r.form.Panel1->isVisibleTo(&r.form));
        r.form.FormActivate();
        QCOMPARE(r.Listed(), QStringList{kMono});
        QCOMPARE(r.form.Label1->text(), QString("  1 font"));
        QVERIFY(Coloured(r.form.Label2, QColor(255, 255, 0)));  // pick a font
        QVERIFY(r.form.CheckBox5->isEnabled());
        r.form.FormActivate();  // the scan runs once
        QCOMPARE(r.Listed(), QStringList{kMono});

        r.form.CheckBox5->setChecked(true);
        // The other fonts are added after those already listed, so kMono stays first although the
        // installed list starts with kProportional.
        QCOMPARE(r.Listed(), (QStringList{kMono, kProportional, "DejaVu Serif"}));
        QCOMPARE(r.form.Label1->text(), QString("  3 fonts"));
        QVERIFY(r.form.CheckBox5->isHidden());

        // A proportional font in use is listed, whatever its name's case, and selected.
        FontChoice inUse = MonoChoice();
        inUse.name = "dejavu sans";
        FontRig p(inUse);
        p.form.FormActivate();
        // The font in use passes the filter during the scan itself, so here the installed order is
        // kept and the proportional font comes first.
        QCOMPARE(p.Listed(), (QStringList{kProportional, kMono}));
        QVERIFY(p.form.ListBox1->currentItem());
        QCOMPARE(p.form.ListBox1->currentItem()->text(), QString(kProportional));
        QVERIFY(p.form.Panel1->isVisibleTo(&p.form));

        // The fixed-pitch test itself, on the real fonts.
        QtTextMeasure mono(ScreenQFont(kMono, 16)), prop(ScreenQFont(kProportional, 16));
        QVERIFY(IsFixedPitch(mono));
        QVERIFY(!IsFixedPitch(prop));
    }

    void theFirstRunsFontOpensChosenWithoutAPrompt() {
        // Default settings with a largest cell of 40 by 60, in place of a choice the test made up:
        // they have to name a font that the scan finds.
        FontRig r(ChoiceFromSettings(Settings{}, 40, 60));
        r.form.FormActivate();
        QVERIFY(r.form.ListBox1->currentItem());
        QCOMPARE(r.form.ListBox1->currentItem()->text(), QString(kMono));
        QVERIFY(!Coloured(r.form.Label2, QColor(255, 255, 0)));
        QCOMPARE(r.form.Button5->text(), QString("pixels"));
        QCOMPARE(r.form.SpinEditS->value(), 14);
        QCOMPARE(r.form.TestCell, (CellSize{8, 16}));
        // 14 pixels are 14 * 72 / 96 = 10.5 points, shown rounded up to 11.
        QCOMPARE(r.form.Label1->text(), QString("  DejaVu Sans Mono  14px  (11 pt)"));
    }

    void sizeComesUpInItsUnitAndTheButtonSwitchesIt() {
        FontRig r(MonoChoice(12));
        r.form.FormActivate();
        QCOMPARE(r.form.SpinEditS->value(), 12);
        QCOMPARE(r.form.Button5->text(), QString("points"));
        QCOMPARE(r.form.Label1->text(), QString("  DejaVu Sans Mono  12pt  (16 px)"));
        QVERIFY(r.form.Label1->font().bold());
        // The button changes the unit and converts the number, so the font keeps its size: 12
        // points are 12 * 96 / 72 = 16 pixels, and 16 pixels go back to 12 points.
        r.form.Button5->click();
        QCOMPARE(r.form.Button5->text(), QString("pixels"));
        QCOMPARE(r.form.SpinEditS->value(), 16);
        QCOMPARE(r.form.Label1->text(), QString("  DejaVu Sans Mono  16px  (12 pt)"));
        r.form.Button5->click();
        QCOMPARE(r.form.Button5->text(), QString("points"));
        QCOMPARE(r.form.SpinEditS->value(), 12);

        FontChoice px = MonoChoice();
        // The signs are the other way round from MonoChoice: a positive pixelHeight makes pixels
        // the unit, and -15 is the same size in points.
        px.pixelHeight = 20;
        px.pointSize = -15;
        FontRig q(px);
        q.form.FormActivate();
        QCOMPARE(q.form.SpinEditS->value(), 20);
        QCOMPARE(q.form.Button5->text(), QString("pixels"));
        q.form.Button2->click();
        QCOMPARE(q.form.result(), int(QDialog::Accepted));
        // OK without an edit returns the pair with its signs, so the unit is kept as well as the
        // size.
        QCOMPARE(q.choice.pixelHeight, 20);
        QCOMPARE(q.choice.pointSize, -15);
    }

    void anEightBySixteenCellGivesA289By120TestImage() {
        FontRig r(MonoChoice(12));
        r.form.FormActivate();
        const QFont f = ScreenQFont(kMono, 16);
        // The spin edits hold an adjustment added to the measured size of "#", not the cell size
        // itself. Subtracting the measured size gives exactly 8 by 16 whatever the font measures.
        r.form.SpinEditW->setValue(8 - HashWidth(f));
        r.form.SpinEditH->setValue(16 - HashHeight(f));
        QCOMPARE(r.form.TestCell, (CellSize{8, 16}));
        const QImage& img = r.form.TestImage;
        // 32 columns of 8 pixels and 33 lines between and around them make 256 + 33 = 289. Seven
        // rows of 16 and 8 lines make 112 + 8 = 120.
        QCOMPARE(img.size(), QSize(289, 120));
        QCOMPARE(r.form.Image1->size(), QSize(289, 120));
        QCOMPARE(r.form.Label2->text(), QString("  width = 8    x    height = 16  "));
        QCOMPARE(QColor(img.pixel(0, 0)), QColor(255, 0, 0));
        QCOMPARE(QColor(img.pixel(9, 5)), QColor(255, 0, 0));     // the line between cells
        QCOMPARE(QColor(img.pixel(4, 8)), QColor(0, 255, 255));   // the space: all cyan
        // A cell and its line take 9 pixels across and 17 down, so cell (1, 0) starts at x = 10
        // and cell (0, 1) at y = 18. Neighbouring cells alternate between cyan and yellow.
        QCOMPARE(QColor(img.pixel(10, 1)), QColor(255, 255, 0));  // cell (1, 0) is yellow
        QCOMPARE(QColor(img.pixel(1, 18)), QColor(255, 255, 0));  // cell (0, 1) is yellow
        QCOMPARE(QColor(img.pixel(288, 119)), QColor(255, 0, 0));
        // The "#" at (3, 0) has black in it; the block of 0xDB fills its cell.
        int black = 0;
        // Column 3 starts at 3 * 9 + 1 = 28, so the loops cover just the 8 by 16 pixels of that
        // cell and none of its red lines.
        for (int y = 1; y < 17; ++y)
            for (int x = 28; x < 36; ++x) black += QColor(img.pixel(x, y)) == QColor(0, 0, 0);
        QVERIFY(black > 8);
    }

    void cellLimitsColourTheLabelsAndOkAnswers() {
        FontRig none(MonoChoice());
        // Replaces the rig's list with one that has no fixed-pitch font, so the scan ends with
        // nothing to select.
        none.form.InstalledFonts = [] { return QStringList{kProportional}; };
        none.form.FormActivate();
        none.form.Button2->click();
        QCOMPARE(none.dialogs.log, std::string(kNoFontSelected) + "\n");
        // The result is also 0 before a dialog has finished, so this shows that OK did not accept.
        QCOMPARE(none.form.result(), 0);

        FontRig r(MonoChoice(12));
        r.form.FormActivate();
        const int w = r.form.TestCell.w;
        QCOMPARE(r.form.Label3->text(), QString("  (8 - 40)  "));
        QCOMPARE(r.form.Label4->text(), QString("  (max 60)  "));

        // A 12-point cell is much narrower than 39 pixels, so the sum is below zero and the width
        // is held at 1. That is still under the 8 that OK asks for.
        r.form.SpinEditW->setValue(-39);
        QCOMPARE(r.form.TestCell.w, 1);
        QVERIFY(Coloured(r.form.Label3, QColor(255, 0, 0)));
        QVERIFY(!r.form.Label4->autoFillBackground());
        r.form.Button2->click();
        QCOMPARE(r.dialogs.log, std::string(kCellTooNarrow) + "\n");

        r.form.SpinEditW->setValue(40 - w + 1);  // one wider than the monitor allows
        QVERIFY(Coloured(r.form.Label3, QColor(255, 0, 0)));
        // The log grows with each message, so it is emptied to compare only what the next click
        // adds.
        r.dialogs.log.clear();
        r.form.Button2->click();
        QCOMPARE(r.dialogs.log, std::string(kCellTooLarge) + "\n");
        QCOMPARE(r.form.result(), 0);

        r.form.SpinEditW->setValue(40 - w);  // exactly the largest
        QVERIFY(!r.form.Label3->autoFillBackground());
        r.dialogs.log.clear();
        r.form.Button2->click();
        QCOMPARE(r.dialogs.log, std::string());
        QCOMPARE(r.form.result(), int(QDialog::Accepted));
        // The adjustment is stored rather than the resulting width of 40.
        QCOMPARE(r.choice.Tuning.CellAdjustW, 40 - w);
    }

    void autoCentringDisablesTheOffsetAndIgnoresIt() {
        FontRig r(MonoChoice(12));
        r.form.FormActivate();
        r.form.SpinEditX->setValue(5);
        const QImage offset = r.form.TestImage;
        r.form.CheckBox2->setChecked(true);
        QVERIFY(!r.form.SpinEditX->isEnabled());
        // The two directions are centred separately, so the vertical offset stays usable.
        QVERIFY(r.form.SpinEditY->isEnabled());
        const QImage centred = r.form.TestImage;
        QVERIFY(centred != offset);
        // Going to 13 and back forces two redraws and ends at the same size, which keeps the later
        // comparison with the centred image valid.
        r.form.SpinEditS->setValue(13);  // every redraw keeps it disabled
        r.form.SpinEditS->setValue(12);
        QVERIFY(!r.form.SpinEditX->isEnabled());
        // setValue works on a disabled spin edit too, so the new offset does reach the form, and
        // the drawing has to ignore it.
        r.form.SpinEditX->setValue(-7);
        QCOMPARE(r.form.TestImage, centred);
    }

    void slashedZeroShowsOnlyInTheTestImageUntilOk() {
        FontRig r(MonoChoice(12));
        r.form.FormActivate();
        const QImage plain = r.form.TestImage;
        r.form.CheckBox1->setChecked(true);
        QVERIFY(r.form.TestImage != plain);
        // The preview must not write to the shared glyph table, or Cancel would leave the slashed
        // zero behind.
        QCOMPARE(r.glyphs['0'], u'0');
        r.form.Button1->click();
        QCOMPARE(r.form.result(), int(QDialog::Rejected));
        QVERIFY(!r.choice.Tuning.SlashedZero);

        FontRig ok(MonoChoice(12));
        ok.form.FormActivate();
        ok.form.CheckBox1->setChecked(true);
        ok.form.CheckBox3->setChecked(true);
        ok.form.SpinEditH->setValue(2);
        ok.form.Button2->click();
        QCOMPARE(ok.form.result(), int(QDialog::Accepted));
        QVERIFY(ok.choice.Tuning.SlashedZero);
        QVERIFY(ok.choice.Tuning.GlyphCentreY);
        QVERIFY(!ok.choice.Tuning.GlyphCentreX);
        QCOMPARE(ok.choice.Tuning.CellAdjustH, 2);
        QCOMPARE(ok.choice.name, std::string(kMono));
        QCOMPARE(ok.choice.pointSize, 12);
        // The height adjustment of 2 is kept apart from the font size, which is still 12 points
        // with its converted -16.
        QCOMPARE(ok.choice.pixelHeight, -16);
    }

    void magnifierEnlargesFiveTimesAndPansUnderTheMouse() {
        FontRig r(MonoChoice(12));
        r.form.FormActivate();
        const QSize panel = r.form.Panel1->size(), image = r.form.Image1->size();
        r.form.Image1Click();
        QVERIFY(r.form.Magnified);
        QCOMPARE(r.form.Image1->size(), image * 5);
        QCOMPARE(r.form.Panel1->size(), panel);
        // A fixed mouse position, and the timer's handler called directly, make the panning
        // independent of the real mouse and clock.
        r.form.MouseInPanel = [] { return QPoint(50, 20); };
        r.form.Timer1Timer();
        // The image moves by four times the mouse position, so the spot under the mouse stays
        // there: 50 * 5 - 200 = 50 and 20 * 5 - 80 = 20.
        QCOMPARE(r.form.Image1->pos(), QPoint(-200, -80));
        r.form.MouseInPanel = [image] { return QPoint(image.width(), image.height()); };
        r.form.Timer1Timer();
        // At the far corner the shift stops where the image's edge meets the panel's, so no empty
        // strip shows. The 0 covers a panel larger than the enlarged image.
        QCOMPARE(r.form.Image1->pos(), QPoint(std::min(0, panel.width() - 5 * image.width()),
                                              std::min(0, panel.height() - 5 * image.height())));
        QCOMPARE(r.form.Timer1.interval(), 15);
        QVERIFY(r.form.Timer1.isActive());
        r.form.Image1Click();
        QVERIFY(!r.form.Magnified);
        QCOMPARE(r.form.Image1->size(), image);
        QCOMPARE(r.form.Image1->pos(), QPoint(0, 0));
    }

    // The largest cell the monitor allows, as the main window works it out for a 648 x 420
    // window with a thin frame.
    static FontChoice LargestChoice() {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The text area of 640 by 384 is 80 by 24 cells of 8 by 16. The window's other 8 by 36
        // pixels and its frame are taken off the screen before the rest is shared out among the
        // cells.
        const CellSize largest =
            LargestCell(area.width(), area.height(), NonTextArea(648, 420, 640, 384, 1, 30));
        FontChoice c = MonoChoice();
        c.largestCellWidth = largest.w;
        c.largestCellHeight = largest.h;
        return c;
    }

    void theDialogWithTheLargestCellLiesWithinTheScreen() {
        FontRig r(LargestChoice());
        r.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&r.form));
        // Showing the form starts the scan from the event loop, so the test waits for a selected
        // font before it measures anything.
        QTRY_VERIFY(r.form.ListBox1->currentItem());  // the scan ran
        const QFont f = ScreenQFont(kMono, 16);       // 12 points
        r.form.SpinEditW->setValue(r.choice.largestCellWidth - HashWidth(f));
        r.form.SpinEditH->setValue(r.choice.largestCellHeight - HashHeight(f));
        QCOMPARE(r.form.TestCell,
                 (CellSize{r.choice.largestCellWidth, r.choice.largestCellHeight}));
        QVERIFY(!r.form.TooWide && !r.form.TooTall);
        // Lets pending layout and resize events run, so that the geometry read next is the final
        // one.
        QCoreApplication::processEvents();
        const QRect area = r.form.screen()->availableGeometry();
        // frameGeometry includes the title bar and borders, which have to fit on the screen as
        // well.
        QVERIFY2(area.contains(r.form.frameGeometry()),
                 qPrintable(QString("dialog %1,%2 %3x%4 on %5x%6")
                                .arg(r.form.frameGeometry().x())
                                .arg(r.form.frameGeometry().y())
                                .arg(r.form.frameGeometry().width())
                                .arg(r.form.frameGeometry().height())
                                .arg(area.width())
                                .arg(area.height())));
        // The dialog fitting is not enough, as a child could lie outside it. Each widget's corner
        // is turned into screen coordinates before the comparison.
        for (QWidget* w :
             std::initializer_list<QWidget*>{r.form.Button1, r.form.Button2, r.form.Panel1})
            QVERIFY(area.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())));
        // The whole test image of the largest cell is in view.
        QVERIFY(r.form.Panel1->width() >= r.form.Image1->width());
        QVERIFY(r.form.Panel1->height() >= r.form.Image1->height());
        r.form.reject();
    }

    void twoClicksOnTheWidthUpArrowGiveTwoSteps() {
        FontRig r(LargestChoice());
        r.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&r.form));
        QTRY_VERIFY(r.form.ListBox1->currentItem());
        QSpinBox* w = r.form.SpinEditW;
        // The mouse stays where it is: over the up arrow, at the right of the box's top half.
        const QPoint mouse = w->mapToGlobal(QPoint(w->width() - 4, w->height() / 4));
        // Each step widens the test image, and the layout must not shift the spin edit as a
        // result, or a second click at the same spot would miss the arrow.
        const QPoint before = w->mapToGlobal(QPoint(0, 0));
        const QSize image = r.form.Image1->size();
        for (int click = 1; click <= 2; ++click) {
            // Looks up again what lies under the fixed point before each click. It may be the spin
            // edit or one of its children, and anything else means that the box has moved.
            QWidget* under = QApplication::widgetAt(mouse);
            QVERIFY2(under == w || w->isAncestorOf(under), "the up arrow moved away");
            QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFromGlobal(mouse));
            QCOMPARE(w->value(), click);
            // The new layout has to take effect before the position is compared, or a move would
            // go unnoticed.
            QCoreApplication::processEvents();
            QCOMPARE(w->mapToGlobal(QPoint(0, 0)), before);
        }
        // Two steps widen each of the 32 columns by 2 pixels, 64 in all. Without growth the check
        // for a steady spin edit would prove nothing.
        QCOMPARE(r.form.Image1->width(), image.width() + 2 * 32);  // the image did grow
        r.form.reject();
    }
};

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(SettingsDialogsTest)
#include "settings_dialogs_qtest.moc"
