// The Qt player cannot be heard here; what matters is that it never blocks the bell thread and
// stays silent and intact without a device or with a bad image.
#include <QAudioDevice>
#include <QMediaDevices>
#include <QtTest>
#include <thread>
#include <vector>

#include "settings/bell.h"
#include "settings/check_thread.h"
#include "settings/qt/qt_sound_player.h"

namespace pelmora {

class SoundPlayerTest : public QObject {
    Q_OBJECT
  private slots:
    void playsFromAnotherThreadWithoutWaitingForTheMainThread();
    void badImagesAreIgnored();
    void bellThreadRunsAgainstTheRealPlayer();
    void destroyedWithBellsStillQueued();
};

namespace {

class NullPlayer final : public SoundPlayer {
  public:
    void PlayAsync(const uint8_t*, size_t) override {}
};

std::vector<uint8_t> BellImage(int volume) {
    NullPlayer none;
    BellSound bell(none);
    return bell.Prepare(440, 100, volume, true);
}

void PumpFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool HaveOutput() {
    return !QMediaDevices::defaultAudioOutput().isNull();
}

}  // namespace

void SoundPlayerTest::playsFromAnotherThreadWithoutWaitingForTheMainThread() {
    QtSoundPlayer player;
    std::vector<uint8_t> wave = BellImage(50);
    // The main thread pumps nothing while the worker plays, so a player that waited for it
    // would never let the join return.
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i) {
            player.PlayAsync(wave.data(), wave.size());
            wave.assign(wave.size(), 0);  // the player must have taken its own copy
            wave = BellImage(50 + i);
        }
    });
    worker.join();
    PumpFor(300);
    if (!HaveOutput()) QCOMPARE(player.Started(), 0);
    qInfo("audio output %s, %d bell(s) started", HaveOutput() ? "present" : "absent",
          player.Started());
}

void SoundPlayerTest::badImagesAreIgnored() {
    QtSoundPlayer player;
    std::vector<uint8_t> wave = BellImage(50);
    player.PlayAsync(nullptr, 0);
    player.PlayAsync(wave.data(), 20);
    std::vector<uint8_t> odd = wave;
    odd[34] = 12;  // 12-bit samples
    player.PlayAsync(odd.data(), odd.size());
    odd = wave;
    odd[24] = odd[25] = odd[26] = odd[27] = 0;  // no sample rate
    player.PlayAsync(odd.data(), odd.size());
    PumpFor(100);
    QCOMPARE(player.Started(), 0);
}

void SoundPlayerTest::bellThreadRunsAgainstTheRealPlayer() {
    QtSoundPlayer player;
    SteadyClock clock;
    std::atomic<uint8_t> pending{2};
    BellSettings settings;
    TCheckThread thread(pending, settings, clock, player);
    thread.Start();
    QElapsedTimer t;
    t.start();
    while (pending.load() != 0 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    thread.Stop();
    QCOMPARE(pending.load(), uint8_t(0));
    PumpFor(300);
}

void SoundPlayerTest::destroyedWithBellsStillQueued() {
    std::vector<uint8_t> wave = BellImage(80);
    {
        QtSoundPlayer player;
        for (int i = 0; i < 3; ++i) player.PlayAsync(wave.data(), wave.size());
    }
    PumpFor(50);  // the queued calls died with the player
}

}  // namespace pelmora

QTEST_GUILESS_MAIN(pelmora::SoundPlayerTest)
#include "sound_player_qtest.moc"
