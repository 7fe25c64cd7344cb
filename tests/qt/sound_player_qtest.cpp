// The Qt player cannot be heard here; what matters is that it never blocks the bell thread and
// stays silent and intact without a device or with a bad image.
#include <QAudioDevice>
#include <QMediaDevices>
#include <QtTest>
#include <atomic>
#include <thread>
#include <vector>

#include "sound/bell.h"
#include "sound/check_thread.h"
#include "sound/qt/qt_sound_player.h"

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

// Whether the default output takes the image's format, or the same samples widened to 16 bits.
bool OutputTakes(const std::vector<uint8_t>& wave) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    WaveView view;
    if (device.isNull() || !ParseWave(wave.data(), wave.size(), view)) return false;
    QAudioFormat format;
    format.setSampleRate(int(view.sampleRate));
    format.setChannelCount(view.channels);
    format.setSampleFormat(view.bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    if (device.isFormatSupported(format)) return true;
    format.setSampleFormat(QAudioFormat::Int16);
    return view.channels == 1 && device.isFormatSupported(format);
}

}  // namespace

void SoundPlayerTest::playsFromAnotherThreadWithoutWaitingForTheMainThread() {
    QtSoundPlayer player;
    QSignalSpy started(&player, &QtSoundPlayer::SoundStarted);
    std::vector<uint8_t> wave = BellImage(50);
    const bool playable = OutputTakes(wave);
    // The main thread pumps nothing while the worker plays: a player that waited for it, or
    // played the tone before returning, would miss the deadline.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i) {
            player.PlayAsync(wave.data(), wave.size());
            wave.assign(wave.size(), 0);  // the player must have taken its own copy
            wave = BellImage(50 + i);
        }
        done.store(true);
    });
    QElapsedTimer t;
    t.start();
    while (!done.load() && t.elapsed() < 2000) std::this_thread::yield();
    const bool returned = done.load();
    if (!returned) PumpFor(2000);  // lets a worker stuck on the main thread end
    if (done.load())
        worker.join();
    else
        worker.detach();
    QVERIFY2(returned, "PlayAsync waited for the main thread");
    QCOMPARE(started.count(), 0);  // nothing plays before the main thread runs the queue
    PumpFor(300);
    qInfo("audio output %s, format %s, %d bell(s) started", HaveOutput() ? "present" : "absent",
          playable ? "taken" : "refused", int(started.count()));
    QCOMPARE(started.count(), playable ? 5 : 0);
    // Without an output that takes the bell nothing could start, whatever the player did.
    if (!playable) QSKIP("no audio output takes the bell's format: whether bells start is unseen");
}

void SoundPlayerTest::badImagesAreIgnored() {
    QtSoundPlayer player;
    QSignalSpy started(&player, &QtSoundPlayer::SoundStarted);
    std::vector<uint8_t> wave = BellImage(50);
    // Without an output that takes the bell no image could start, bad or good.
    if (!OutputTakes(wave)) QSKIP("no audio output takes the bell's format");
    player.PlayAsync(nullptr, 0);
    player.PlayAsync(wave.data(), 20);
    std::vector<uint8_t> odd = wave;
    odd[34] = 12;  // 12-bit samples
    player.PlayAsync(odd.data(), odd.size());
    odd = wave;
    odd[24] = odd[25] = odd[26] = odd[27] = 0;  // no sample rate
    player.PlayAsync(odd.data(), odd.size());
    PumpFor(100);
    QCOMPARE(started.count(), 0);
    player.PlayAsync(wave.data(), wave.size());  // and a good one after them still plays
    PumpFor(300);
    QCOMPARE(started.count(), 1);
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
