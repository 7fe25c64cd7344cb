#include "diagnostics/qt/console_server_main.h"

#include <QApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "diagnostics/console_ring.h"
#include "diagnostics/console_server.h"
#include "diagnostics/posix_shm.h"
#include "diagnostics/qt/console_window.h"

namespace pelmora {

namespace {

constexpr int kNoConsole = 3;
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

}  // namespace

int RunConsoleServer(const std::string& blockName, char* program) {
    int exitCode = 0;
    uint8_t* block = OpenSharedBlock(blockName, ConsoleRing::kBlockSize, exitCode);
    if (!block) return exitCode;
    ConsoleRing ring(block);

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
        if (DrainRing(ring, reader) > 0) console.Refresh();
    });
    ticks.start(kReadIntervalMs);
    return app.exec();
}

}  // namespace pelmora
