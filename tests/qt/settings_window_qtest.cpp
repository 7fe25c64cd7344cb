// The main window's settings menus offscreen: font colour and dimmable text, the palette
// editor, and a new screen font from the dialog rebuilding the window at the new cell size.
#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/qt/form1.h"
#include "settings/qt/form2.h"
#include "settings/qt/form4.h"
#include "support/fake_clock.h"
#include "support/program_fakes.h"
#include "support/recording_dialogs.h"

using namespace pelmora;

namespace {

struct Window {
    FakeClock clock;
    RecordingDialogs dialogs;
    test::TestParts parts;
    test::SilentPlayer player;
    test::NoConfigFiles config;
    std::unique_ptr<TForm1> form;
    Window() {
        TForm1Setup setup;
        setup.clock = &clock;
        setup.dialogs = &dialogs;
        setup.parts = &parts;
        setup.player = &player;
        setup.config = &config;
        form = std::make_unique<TForm1>(setup);
        form->show();
        form->ApplicationPropertiesActivate();
    }
    Screen& S() { return form->Term().screen; }
};

// The font dialog run from the menu, with DejaVu Sans Mono at `pixels`, then whatever `more`
// sets, taken by OK.
void ChooseFont(TForm1& f, int pixels, const std::function<void(TForm4&)>& more = {}) {
    QTimer::singleShot(0, [pixels, more] {
        auto* d = qobject_cast<TForm4*>(QApplication::activeModalWidget());
        QVERIFY(d);
        d->FormActivate();
        auto found = d->ListBox1->findItems("DejaVu Sans Mono", Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        d->ListBox1->setCurrentItem(found.first());
        if (d->Button5->text() == "points") d->Button5->click();
        d->SpinEditS->setValue(pixels);
        if (more) more(*d);
        d->Button2->click();
        if (d->isVisible()) d->reject();  // refused: the test fails below, not hangs
    });
    f.MenuItem5->trigger();
}

}  // namespace

class SettingsWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void colourMenusAreRadioGroupsWithTheirHandlers() {
        Window w;
        TForm1& f = *w.form;
        QCOMPARE(f.MenuItem5->text(), QString("screen font"));
        QCOMPARE(f.MenuItem6->title(), QString("font colour"));
        QCOMPARE(f.MenuItem7->title(), QString("dimmable text"));
        QCOMPARE(f.MenuItem8->text(), QString("palette editor"));
        QCOMPARE(f.MenuItem6Item[8]->text(), QString("swap B/W"));
        QVERIFY(f.MenuItem6Item[7]->isChecked());  // WHITE at start
        QVERIFY(f.MenuItem7Item[0]->isChecked());  // enabled at start
        QVERIFY(f.MenuItem6Item[1]->actionGroup()->isExclusive());

        f.MenuItem6Item[8]->trigger();
        QVERIFY(w.S().SwapBW);
        QCOMPARE(w.S().Palette[0], 0xFFFFFFu);
        QVERIFY(f.MenuItem6Item[8]->isChecked());
        QVERIFY(!f.MenuItem6Item[7]->isChecked());
        // The frame takes palette colour 0 at once.
        QCOMPARE(f.Shape1->grab().toImage().pixelColor(1, 1), QColor(255, 255, 255));
        f.MenuItem6Item[1]->trigger();
        QCOMPARE(w.S().Palette, kDefaultPalette);
        QCOMPARE(w.S().DefaultFore, 1);
        QCOMPARE(f.Shape1->grab().toImage().pixelColor(1, 1), QColor(0, 0, 0));

        f.MenuItem7Item[2]->trigger();
        QCOMPARE(w.S().DimMode, 2);
        QVERIFY(f.MenuItem7Item[2]->isChecked());
    }

    void paletteEditorChangesThePaletteOnlyOnSave() {
        Window w;
        TForm1& f = *w.form;
        bool sawOpen = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TForm2*>(QApplication::activeModalWidget());
            QVERIFY(d);
            sawOpen = f.Prog().DialogOpen;
            d->PALnClick(0);
            d->SpinEdit1->setValue(40);
            d->Button3->click();
        });
        f.MenuItem8->trigger();
        QVERIFY(sawOpen);
        QVERIFY(!f.Prog().DialogOpen);
        QCOMPARE(w.S().Palette[0], ColourValue(40));
        QCOMPARE(f.Shape1->grab().toImage().pixelColor(1, 1), QColor(40, 0, 0));

        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TForm2*>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->SpinEdit1->setValue(90);
            d->Button4->click();
        });
        f.MenuItem8->trigger();
        QCOMPARE(w.S().Palette[0], ColourValue(40));
    }

    // The palette editor and the font dialog come from the menu, whose loop let Timer1 sleep:
    // the window brings it back as one opens (the picture of an open dialog) and as it closes
    // (the picture goes), however long the dialog's own loop let it sleep.
    void menuDialogsBringASleepingTimer1Back() {
        Window w;
        TForm1& f = *w.form;
        auto sleepy = [&] {  // ticks until nothing is due and Timer1 waits long
            for (int i = 0; i < 60 && f.Timer1.interval() <= Program::kTimer1Interval; ++i) {
                w.clock.Advance(Program::kTimer1Interval);
                f.ApplicationPropertiesIdle();
                f.Link().SerialHeartbeat.store(w.clock.NowMs());
                f.Timer1Timer();
            }
            return f.Timer1.interval() > Program::kTimer1Interval;
        };
        for (QAction* item : {f.MenuItem8, f.MenuItem5}) {
            QVERIFY(sleepy());
            int atOpen = -1;
            bool sleptMeanwhile = false;
            QTimer::singleShot(0, [&] {
                QDialog* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                QVERIFY(d);
                atOpen = f.Timer1.interval();
                sleptMeanwhile = sleepy();
                d->reject();
            });
            item->trigger();
            QVERIFY(atOpen >= 0 && atOpen <= Program::kTimer1Interval);
            QVERIFY(sleptMeanwhile);
            QVERIFY(f.Timer1.interval() <= Program::kTimer1Interval);
        }
    }

    void newFontRebuildsTheWindowAtTheNewCellSize() {
        Window w;
        TForm1& f = *w.form;
        w.S().WriteText("hello");
        const int oldW = w.S().CellWidth, oldH = w.S().CellHeight;
        const QSize before = f.size();
        f.move(f.screen()->availableGeometry().topLeft());  // where the bigger window fits
        QCoreApplication::processEvents();
        const QPoint at = f.pos();
        // The offscreen screen is small: a 15-pixel font still fits 80 cells across it.
        ChooseFont(f, 15, [](TForm4& d) { d.CheckBox1->setChecked(true); });
        QVERIFY(!f.Prog().DialogOpen);
        QCOMPARE(w.dialogs.log, std::string());
        const int newW = w.S().CellWidth, newH = w.S().CellHeight;
        QVERIFY(newW > oldW && newH > oldH);
        QCOMPARE(f.size(),
                 QSize(before.width() + 80 * (newW - oldW), before.height() + 24 * (newH - oldH)));
        QCOMPARE(f.minimumSize(), f.maximumSize());
        QCOMPARE(f.pos(), at);
        QCOMPARE(f.Panel1->size(), QSize(80 * newW, 24 * newH));
        QCOMPARE(f.VTcursor->size(), QSize(newW, newH));
        QCOMPARE(f.Prog().Font.name, std::string("DejaVu Sans Mono"));
        QCOMPARE(f.Prog().Font.height, 15);
        QVERIFY(!f.Prog().Font.ByPoints());
        QCOMPARE(w.S().GlyphMap['0'], kSlashedZeroGlyph);
        QCOMPARE(w.S().TextRow(1).substr(0, 5), std::string("     "));
        QCOMPARE(w.S().CursorCol, 1);
        QVERIFY(f.Timer1.isActive());

        // Cancel changes nothing.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TForm4*>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->FormActivate();
            d->CheckBox1->setChecked(false);
            d->Button1->click();
            if (d->isVisible()) d->reject();
        });
        f.MenuItem5->trigger();
        QCOMPARE(w.S().GlyphMap['0'], kSlashedZeroGlyph);
        QCOMPARE(w.S().CellWidth, newW);
    }

    void aWindowThatGrowsOffTheScreenIsMovedBackOnIt() {
        Window w;
        TForm1& f = *w.form;
        const QRect area = f.screen()->availableGeometry();
        // Near the bottom-right corner: a cell one pixel bigger runs off both edges.
        f.move(area.right() - f.frameGeometry().width() - 10,
               area.bottom() - f.frameGeometry().height() - 10);
        QCoreApplication::processEvents();
        const QPoint before = f.pos();
        ChooseFont(f, 15);
        QVERIFY(w.S().CellWidth > 8);
        QVERIFY2(area.contains(f.frameGeometry()), "the grown window is back within the screen");
        QVERIFY(f.pos() != before);
        // Where it still fits, it keeps its corner.
        f.move(area.topLeft() + QPoint(5, 5));
        QCoreApplication::processEvents();
        const QPoint corner = f.pos();
        ChooseFont(f, 14);
        QCOMPARE(f.pos(), corner);
    }

    void thePaletteFilesMessageAtStartUpIsCentredOnTheScreen() {
        // The configuration folder's palette file comes first; this one has one entry only.
        const QString dir = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Pelmora64";
        QVERIFY(QDir().mkpath(dir));
        QFile pal(dir + "/pelmora64.pal");
        QVERIFY(pal.open(QIODevice::WriteOnly));
        pal.write("0x000000 black\n");
        pal.close();
        QRect box;
        QString text;
        QTimer::singleShot(0, [&] {
            if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box = m->frameGeometry();
                text = m->text();
                m->accept();
            }
        });
        FakeClock clock;
        test::TestParts parts;
        test::SilentPlayer player;
        TForm1Setup setup;  // the window's own message boxes and settings files
        setup.clock = &clock;
        setup.parts = &parts;
        setup.player = &player;
        auto form = std::make_unique<TForm1>(setup);
        pal.remove();
        QVERIFY2(text.contains("Error reading .PAL file"), qPrintable(text));
        const QPoint centre = form->screen()->availableGeometry().center();
        QVERIFY2((box.center() - centre).manhattanLength() <= 4,
                 qPrintable(QString("box centred at %1,%2, the screen at %3,%4")
                                .arg(box.center().x())
                                .arg(box.center().y())
                                .arg(centre.x())
                                .arg(centre.y())));
        QCOMPARE(form->Term().screen.Palette, kDefaultPalette);
    }
};

QTEST_MAIN(SettingsWindowTest)
#include "settings_window_qtest.moc"
