#include "app/qt/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/qt/form1.h"
#include "app/settings_files.h"
#include "diagnostics/posix_shm.h"

namespace pelmora {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// A signal handler and an exit hook reach nothing but process-wide state: the pipe's write
// end, and the rescue with the thread that may run it. Only the one QuitSignals sets them.
std::atomic<int> signalPipe{-1};
std::function<void()>* exitRescue = nullptr;
std::thread::id rescueThread;

void OnSignal(int sig) {
    const int saved = errno;
    const int fd = signalPipe.load(std::memory_order_acquire);
    const unsigned char b = static_cast<unsigned char>(sig);
    if (fd >= 0) (void)!::write(fd, &b, 1);
    errno = saved;
}

void OnExit() {
    // Only on the main thread, which owns everything the rescue touches.
    if (!exitRescue || std::this_thread::get_id() != rescueThread) return;
    std::function<void()>* rescue = exitRescue;
    exitRescue = nullptr;
    (*rescue)();
    delete rescue;
}

// With no display, a message box cannot show: the messages go to standard error.
class StderrDialogs final : public Dialogs {
  public:
    void ShowMessage(std::string_view text) override { Print(text); }
    void ShowError(std::string_view caption, std::string_view text) override {
        Print(std::string(caption) + ": " + std::string(text));
    }
    void ShowWarning(std::string_view caption, std::string_view text) override {
        ShowError(caption, text);
    }
    Answer AbortRetryIgnore(std::string_view caption, std::string_view text) override {
        ShowError(caption, text);
        return Answer::Abort;
    }

  private:
    static void Print(std::string_view text) {
        std::string line;
        for (char c : text)
            if (c != '\r' || !line.empty()) line += c == '\r' ? ' ' : c;
        std::fprintf(stderr, "Pelmora64: %s\n", line.c_str());
    }
};

}  // namespace

QuitSignals::QuitSignals(std::function<void()> close, std::function<void()> rescue)
    : close_(std::move(close)) {
    int fds[2];
    if (signalPipe.load() >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readFd_ = fds[0];
    writeFd_ = fds[1];
    signalPipe.store(writeFd_, std::memory_order_release);
    notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::Drain);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // the worker threads' calls go on as if nothing happened
    for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
    if (rescue) {
        static std::once_flag registered;
        std::call_once(registered, [] { std::atexit(OnExit); });
        exitRescue = new std::function<void()>(std::move(rescue));
        rescueThread = std::this_thread::get_id();
    }
}

QuitSignals::QuitSignals(TForm1& form)
    : QuitSignals([&form] { form.close(); },
                  [&form] {
                      std::fputs("Pelmora64: the display is gone; saving the settings\n", stderr);
                      StderrDialogs messages;
                      SettingsFiles files(messages);
                      Program& program = form.Prog();
                      const bool ring = program.Console && program.Console->RingCreated();
                      const std::string block = ConsoleRingObject(program.ConsoleRingName());
                      program.EndWithoutDisplay(files);
                      // The window's platform, which would remove the block, is never taken
                      // down on this way out.
                      if (ring) ::shm_unlink(block.c_str());
                  }) {}

QuitSignals::~QuitSignals() {
    if (!notifier_) return;
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
    signalPipe.store(-1, std::memory_order_release);
    delete exitRescue;
    exitRescue = nullptr;
    ::close(readFd_);
    ::close(writeFd_);
}

void QuitSignals::Drain() {
    unsigned char buf[64];
    bool any = false;
    while (::read(readFd_, buf, sizeof buf) > 0) any = true;
    if (!any) return;
    close_();
    // A modal dialog's loop, or a window that would not close, must not keep the process.
    QCoreApplication::quit();
}

}  // namespace pelmora
