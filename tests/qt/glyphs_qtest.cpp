// The real screen font: measured cell, glyphs inside their cells, code page 437 drawing.
#include <QtTest>
#include <memory>

#include "pipeline/terminal.h"
#include "support/fake_clock.h"
#include "support/recording_send.h"
#include "terminal/qt/qt_glyphs.h"

using namespace pelmora;

// Feeds escape sequences and code page 437 bytes through a real terminal and checks the pixels
// that the real glyph rasterizer leaves in the text layer. Each test builds its own Rig, so tuning
// and screen contents never carry over. Bytes go in through Feed, which also paints, and the tests
// then count colours cell by cell or read the layer directly. Placement tuning is set and applied
// before the bytes are fed.
class GlyphsTest : public QObject {
    Q_OBJECT

    struct Rig {
        Rig() : glyphs(kClassicFamily, 9), term(clock, *rx, send) {
            term.Init(glyphs.TextWidth(), glyphs.TextHeight(), &glyphs);
        }
        void Feed(const std::string& s) {
            term.Feed(reinterpret_cast<const uint8_t*>(s.data()), s.size());
            // Paints at once, since Count reads the layer's pixels and not the stored text.
            term.screen.PaintText();
        }
        // Counts pixels of cell (col, row) equal to p.
        int Count(int col, int row, Pixel p) {
            // Cells count from 1 and pixels from 0: with a cell 8 wide, column 2 covers x = 8 to
            // 15.
            const TextLayer& l = term.screen.Layer();
            int n = 0;
            for (int y = 0; y < l.CellHeight(); ++y)
                for (int x = 0; x < l.CellWidth(); ++x)
                    n += l.PixelAt((col - 1) * l.CellWidth() + x, (row - 1) * l.CellHeight() + y) ==
                         p;
            return n;
        }
        int Area() { return term.screen.CellWidth * term.screen.CellHeight; }
        // Declaration order matters: term is built from clock, rx and send, so they must come
        // before it.
        FakeClock clock;
        std::unique_ptr<RxRing> rx = std::make_unique<RxRing>();
        RecordingSend send{kOffline};
        QtGlyphRasterizer glyphs;
        Terminal term;
    };

  private slots:
    void cellIsMeasuredFromTheStandInFont() {
        Rig r;
        QCOMPARE(r.glyphs.Font().family(), QString(kStandInFamily));
        QCOMPARE(r.term.screen.CellWidth, 8);
        QVERIFY(r.term.screen.CellHeight >= 12 && r.term.screen.CellHeight <= 16);
    }

    void defaultTextIsWhiteOnBlackAndDimIsGrey() {
        Rig r;
        r.Feed("H\x1b[2mH");
        QVERIFY(r.Count(1, 1, Rgb(255, 255, 255)) > 4);
        QVERIFY(r.Count(1, 1, Rgb(0, 0, 0)) > 4);
        QVERIFY(r.Count(2, 1, Rgb(192, 192, 192)) > 4);
        QCOMPARE(r.Count(2, 1, Rgb(255, 255, 255)), 0);
    }

    void glyphsNeverLeaveTheirCell() {
        Rig r;
        // Full blocks pushed right and down, and bold wide letters: neighbours stay black.
        r.term.screen.Tuning.GlyphOffsetX = 5;
        r.term.screen.Tuning.GlyphOffsetY = 7;
        r.term.screen.ApplyGlyphPlacement();
        // The block shifted 5 right in a cell 8 wide would reach x = 12, inside column 2, if it
        // were not clipped.
        r.Feed("\xdb\x1b[2;1H\x1b[1mW@M");
        QCOMPARE(r.Count(2, 1, Rgb(0, 0, 0)), r.Area());
        QCOMPARE(r.Count(1, 2, Rgb(0, 0, 0)) < r.Area(), true);  // bold W drawn
        QCOMPARE(r.Count(1, 3, Rgb(0, 0, 0)), r.Area());
        QVERIFY(r.Count(1, 1, Rgb(255, 255, 255)) > 0);
    }

    void codePageGlyphsAreDrawnAndStoredAsQuestionMarks() {
        Rig r;
        r.Feed("\xb2\x7f\xdb");
        QCOMPARE(r.term.screen.TextRow(1).substr(0, 3), std::string("???"));
        // Dark shade: a mix of ink and ground; full block: (almost) all ink.
        int ink = r.Count(1, 1, Rgb(255, 255, 255)) + r.Count(1, 1, Rgb(0, 0, 0));
        QVERIFY(r.Count(1, 1, Rgb(0, 0, 0)) < r.Area());
        QVERIFY(ink > 0);
        QVERIFY(r.Count(2, 1, Rgb(0, 0, 0)) < r.Area());  // U+2302 has ink
        // In an 8 x 16 cell the area is 128, so at least 97 pixels must be pure white.
        QVERIFY(r.Count(3, 1, Rgb(255, 255, 255)) > r.Area() * 3 / 4);
    }

    void centringPlacesTheGlyphInTheMiddle() {
        Rig r;
        r.term.screen.Tuning.GlyphCentreX = true;
        r.term.screen.Tuning.GlyphCentreY = true;
        r.term.screen.ApplyGlyphPlacement();
        r.Feed(".");
        const TextLayer& l = r.term.screen.Layer();
        int sumY = 0, n = 0;
        for (int y = 0; y < l.CellHeight(); ++y)
            for (int x = 0; x < l.CellWidth(); ++x)
                if (l.PixelAt(x, y) != Rgb(0, 0, 0)) sumY += y, ++n;
        // A failed check returns here, so the division below never sees n = 0.
        QVERIFY(n > 0);
        int mid = sumY / n;
        // For a height of 16 this accepts mean rows 5 to 11; a full stop left on its baseline
        // would normally lie lower.
        QVERIFY(mid > l.CellHeight() / 4 && mid < l.CellHeight() * 3 / 4);
    }
};

QTEST_MAIN(GlyphsTest)
#include "glyphs_qtest.moc"
