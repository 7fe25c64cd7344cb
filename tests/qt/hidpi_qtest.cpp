// The character area on a scaled display: run once as it comes (ratio 1: the window paints the
// terminal's own picture, pixel for pixel) and once with QT_SCALE_FACTOR=2, where the text is
// painted at the device's resolution instead of being doubled pixel for pixel.
#include <QtTest>
#include <memory>

#include "app/device_screen.h"
#include "app/qt/form1.h"
#include "support/fake_clock.h"
#include "support/program_fakes.h"
#include "support/recording_dialogs.h"

using namespace pelmora;

class HiDpiTest : public QObject {
    Q_OBJECT
  private slots:
    void theTextIsPaintedAtTheDevicePixelRatio() {
        FakeClock clock;
        RecordingDialogs dialogs;
        test::TestParts parts;
        test::SilentPlayer player;
        test::NoConfigFiles config;
        TForm1Setup setup;
        setup.clock = &clock;
        setup.dialogs = &dialogs;
        setup.parts = &parts;
        setup.player = &player;
        setup.config = &config;
        TForm1 form(setup);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const std::string text = "Hello, crisp world: 0123456789 @#&%";
        form.Term().Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        const Screen& s = form.Term().screen;
        QCOMPARE(s.CellWidth, 8);  // the board's cell, whatever the display
        QCOMPARE(s.CellHeight, 16);

        const QImage shot = form.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = form.Image1->devicePixelRatioF();
        const int scale = DeviceScale(ratio);
        QCOMPARE(shot.size(), QSize(640 * scale, 384 * scale));
        if (scale == 1) {
            const Bitmap& picture = form.Prog().Compose();
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < int(text.size()) * 8; ++x)
                    QCOMPARE(shot.pixel(x, y) | 0xFF000000u, picture.At(x, y) | 0xFF000000u);
            return;
        }
        // Doubled pixels come in uniform 2 x 2 blocks; glyphs rasterised at the device size
        // do not: their edges fall on every device pixel.
        int split = 0, inked = 0;
        for (int y = 0; y < 16 * scale; y += 2)
            for (int x = 0; x < int(text.size()) * 8 * scale; x += 2) {
                const QRgb a = shot.pixel(x, y);
                inked += a != shot.pixel(0, 0);
                split += a != shot.pixel(x + 1, y) || a != shot.pixel(x, y + 1) ||
                         a != shot.pixel(x + 1, y + 1);
            }
        QVERIFY2(inked > 100, "the text is there");
        QVERIFY2(split > inked / 4,
                 qPrintable(QString("%1 of %2 blocks split").arg(split).arg(inked)));
        form.Prog().ShutDown();
    }
};

QTEST_MAIN(HiDpiTest)
#include "hidpi_qtest.moc"
