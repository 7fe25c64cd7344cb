// Plays the bell's in-memory WAVE image through Qt Multimedia, never waiting for it.
#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>

#include "sound/sound_player.h"

class QAudioSink;

namespace pelmora {

// Lives on the main thread; PlayAsync may be called from any thread (the bell thread does).
// Without an output device, or with an image it cannot play, it stays silent.
// Stop the bell thread before destroying the player.
class QtSoundPlayer final : public QObject, public SoundPlayer {
    Q_OBJECT
  public:
    explicit QtSoundPlayer(QObject* parent = nullptr);
    ~QtSoundPlayer() override;

    void PlayAsync(const uint8_t* wave, size_t n) override;

  signals:
    // A sound reached the audio output (main thread).
    void SoundStarted();

  private:
    void PlayNow(QByteArray pcm, QAudioFormat format);
    void Release(QAudioSink* sink);

    QAudioSink* sink_ = nullptr;
};

}  // namespace pelmora
