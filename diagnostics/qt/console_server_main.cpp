#include "diagnostics/qt/console_server_main.h"

#include <unistd.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define PELMORA_HAVE_XCB_EVENTS 1
#endif

#include "diagnostics/console_ring.h"
#include "diagnostics/console_server.h"
#include "diagnostics/posix_shm.h"
#include "diagnostics/qt/console_window.h"

namespace pelmora {

namespace {

constexpr int kNoConsole = 3;
constexpr int kCutShort = 2;
constexpr int kReadIntervalMs = 10;

QtMessageHandler previousHandler = nullptr;

// Qt ends the process through a fatal message when it has no display to open; as the server
// that means its console cannot be made.
void FatalMeansNoConsole(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        std::_Exit(kNoConsole);
    }
    if (previousHandler) previousHandler(type, context, text);
}

// The block was truncated under the mapping: the reader cannot go on, and says so. Only
// async-signal-safe calls, as it also runs as the SIGBUS handler.
[[noreturn]] void CutShort(int) {
    static constexpr char kText[] = "pelmora64: the console block was cut short\n";
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kText, sizeof kText - 1);
    _exit(kCutShort);
}

// A window destroyed by another X client (xdotool windowclose, xkill -id ...) rather than
// closed through the window manager leaves Qt running with nothing on screen, and the terminal
// would wait for that server for ever: its end is the server's end too.
class WindowGone final : public QAbstractNativeEventFilter {
  public:
    explicit WindowGone(WId window) : window_(window) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
#ifdef PELMORA_HAVE_XCB_EVENTS
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
        xcb_destroy_notify_event_t destroyed;
        std::memcpy(&destroyed, message, sizeof destroyed);
        if (destroyed.window == window_) QCoreApplication::exit(0);
#else
        (void)type, (void)message;
#endif
        return false;
    }

  private:
    WId window_;
};

}  // namespace

int RunConsoleServer(const std::string& blockName, char* program) {
    ServerBlock block;
    int exitCode = 0;
    std::string error;
    if (!block.Open(blockName, ConsoleRing::kBlockSize, exitCode, error)) {
        std::fprintf(stderr, "pelmora64: %s\n", error.c_str());
        return exitCode;
    }
    ConsoleRing ring(block.Base());
    // Checked before each read pass as well; this is for a block cut short during one.
    std::signal(SIGBUS, CutShort);

    // Ctrl+C and Ctrl+Break do nothing; closing the window is the way out.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGQUIT, SIG_IGN);

    previousHandler = qInstallMessageHandler(FatalMeansNoConsole);
    int argc = 1;
    char* argv[] = {program, nullptr};
    QApplication app(argc, argv);
    ConsoleWindow console;
    console.setWindowTitle("Server");
    console.show();
    WindowGone gone(console.winId());
    app.installNativeEventFilter(&gone);
    qInstallMessageHandler(previousHandler);
    // From here on the process can only end as a closed console. Qt ends it with exit(1) when
    // its display connection breaks (the window killed rather than closed), which the terminal
    // would otherwise report as a failure to open the block.
    std::atexit([] { std::_Exit(0); });

    PrintBanner(blockName, console);
    TraceReader reader(console);
    console.Refresh();

    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, &console, [&] {
        if (!block.Intact()) CutShort(SIGBUS);
        if (DrainRing(ring, reader) > 0) console.Refresh();
    });
    ticks.start(kReadIntervalMs);
    return app.exec();
}

}  // namespace pelmora
