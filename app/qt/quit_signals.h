// The ways a desktop ends a program besides its close button: SIGTERM at log-out, SIGHUP when
// its terminal goes, SIGINT from Ctrl+C, and the display connection breaking.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace pelmora {

class TForm1;

// While it lives, SIGTERM, SIGHUP and SIGINT end the program as closing its window does: the
// handler only writes the signal's number into a pipe, and the event loop reads it and calls
// `close` on the main thread. When the process ends through exit() from the main thread while
// `rescue` is set (Qt does so when the display connection breaks), `rescue` runs first.
class QuitSignals final : public QObject {
    Q_OBJECT
  public:
    explicit QuitSignals(std::function<void()> close, std::function<void()> rescue = {});
    // For the main window: closes it, and on a lost display saves and closes what it can.
    explicit QuitSignals(TForm1& form);
    ~QuitSignals() override;  // the signals' default actions again
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    bool Installed() const { return notifier_ != nullptr; }

  private:
    void Drain();

    std::function<void()> close_;
    int readFd_ = -1;
    int writeFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace pelmora
