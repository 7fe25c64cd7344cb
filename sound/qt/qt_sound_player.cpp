#include "sound/qt/qt_sound_player.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>

#include "sound/bell.h"

namespace pelmora {

namespace {

// Some outputs drop the last tens of milliseconds of a short stream; trailing silence keeps the
// whole tone audible without changing the image itself.
constexpr int kPadMs = 100;
constexpr int kDrainMs = 1000;  // longer than any output's latency

QAudioFormat::SampleFormat SampleFormatFor(uint16_t bits) {
    switch (bits) {
        case 8: return QAudioFormat::UInt8;
        case 16: return QAudioFormat::Int16;
        default: return QAudioFormat::Unknown;
    }
}

// The same samples as signed 16 bits, for outputs that refuse unsigned 8-bit data.
QByteArray WidenToInt16(const QByteArray& pcm) {
    QByteArray wide(pcm.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < pcm.size(); ++i) {
        const int16_t v = static_cast<int16_t>((static_cast<uint8_t>(pcm[i]) - 128) * 256);
        wide[2 * i] = static_cast<char>(v & 0xFF);
        wide[2 * i + 1] = static_cast<char>((v >> 8) & 0xFF);
    }
    return wide;
}

}  // namespace

QtSoundPlayer::QtSoundPlayer(QObject* parent) : QObject(parent) {}

// Sinks are deleted later and never as children: a closing sink pumps events, which would deliver
// queued bells to a player half destroyed, or a pending deferred delete to the sink itself.
QtSoundPlayer::~QtSoundPlayer() {
    if (sink_ != nullptr) Release(sink_);
}

void QtSoundPlayer::PlayAsync(const uint8_t* wave, size_t n) {
    WaveView view;
    if (!ParseWave(wave, n, view)) return;
    const QAudioFormat::SampleFormat sampleFormat = SampleFormatFor(view.bitsPerSample);
    if (sampleFormat == QAudioFormat::Unknown || view.sampleRate > 384000 || view.channels > 8)
        return;
    QAudioFormat format;
    format.setSampleRate(static_cast<int>(view.sampleRate));
    format.setChannelCount(view.channels);
    format.setSampleFormat(sampleFormat);

    // Copied here, so the caller may rebuild its image while this one still plays.
    const qsizetype frame = format.bytesPerFrame();
    const qsizetype pcmBytes = static_cast<qsizetype>(view.pcmBytes) / frame * frame;
    const qsizetype pad = static_cast<qsizetype>(view.sampleRate) * kPadMs / 1000 * frame;
    QByteArray pcm(pcmBytes + pad, sampleFormat == QAudioFormat::UInt8 ? char(0x80) : char(0));
    std::copy(view.pcm, view.pcm + pcmBytes, pcm.begin());

    // Qt Multimedia objects belong to the main thread; hand the work over and return at once.
    QMetaObject::invokeMethod(
        this, [this, pcm, format] { PlayNow(pcm, format); }, Qt::QueuedConnection);
}

void QtSoundPlayer::PlayNow(QByteArray pcm, QAudioFormat format) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return;
    if (!device.isFormatSupported(format) && format.sampleFormat() == QAudioFormat::UInt8 &&
        format.channelCount() == 1) {
        format.setSampleFormat(QAudioFormat::Int16);
        pcm = WidenToInt16(pcm);
    }
    if (!device.isFormatSupported(format)) return;

    if (sink_ != nullptr) Release(sink_);  // a new bell cuts the tail of the last one
    QAudioSink* sink = new QAudioSink(device, format);
    QBuffer* buffer = new QBuffer(sink);
    buffer->setData(pcm);
    buffer->open(QIODevice::ReadOnly);
    connect(sink, &QAudioSink::stateChanged, this, [this, sink](QAudio::State state) {
        // Idle only says the data has left for the server, which still holds up to a latency of
        // it: stopping at once would drop the tone's tail.
        if (state == QAudio::IdleState)
            QTimer::singleShot(kDrainMs, this, [this, sink = QPointer<QAudioSink>(sink)] {
                if (sink && sink == sink_) Release(sink);
            });
        else if (state == QAudio::StoppedState && sink->error() != QAudio::NoError)
            Release(sink);
    });
    sink_ = sink;
    sink->start(buffer);
    if (sink_ != sink) return;  // released while starting
    if (sink->error() != QAudio::NoError) {
        Release(sink);
        return;
    }
    emit SoundStarted();
}

void QtSoundPlayer::Release(QAudioSink* sink) {
    if (sink == sink_) sink_ = nullptr;
    sink->disconnect(this);
    // Suspended first: Qt's PulseAudio sink pumps events while it closes, and a write request
    // still queued then would reach a stream already gone unless the sink is suspended.
    if (sink->state() == QAudio::ActiveState || sink->state() == QAudio::IdleState) sink->suspend();
    sink->deleteLater();  // may be inside the sink's own signal
}

}  // namespace pelmora
