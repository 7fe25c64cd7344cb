// Pelmora: a graphical VT terminal for serial ports.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/qt/form1.h"
#include "app/qt/quit_signals.h"
#include "diagnostics/qt/console_server_main.h"

namespace {

// The icon of the menu entry. The theme has it once installed; from a build tree (or a
// prefix the theme does not search) the PNGs beside the program stand in.
QIcon ProgramIcon() {
    QIcon icon = QIcon::fromTheme("pelmora64");
    if (!icon.isNull()) return icon;
    const QDir exe(QCoreApplication::applicationDirPath());
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString n = QString::number(size);
        for (const QString& path :
             {exe.filePath("icons/pelmora64-" + n + ".png"),
              exe.filePath("../share/icons/hicolor/" + n + "x" + n + "/apps/pelmora64.png")})
            if (QFileInfo::exists(path)) icon.addFile(path, QSize(size, size));
    }
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    // The command line is read before any window: the console server, --help, --version and a
    // mistyped line all end without one.
    using pelmora::CommandLine;
    const CommandLine line =
        pelmora::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), PELMORA_VERSION);
    switch (line.form) {
        case CommandLine::Form::ConsoleServer:
            return pelmora::RunConsoleServer(line.ringName, argv[0]);
        case CommandLine::Form::Help:
        case CommandLine::Form::Version:
            std::fputs(line.text.c_str(), stdout);
            return std::fflush(stdout) == 0 ? line.exitCode : 1;
        case CommandLine::Form::Error:
            std::fprintf(stderr, "%s\n", line.text.c_str());
            return line.exitCode;
        case CommandLine::Form::Terminal: break;
    }
    // A write past the file-size limit (ulimit -f) fails with EFBIG, as a full disk would, and
    // each writer copes (the log stops, a save reports it) instead of the program dying with
    // the settings unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    // Qt takes its own options (-platform, -display ...) out of argv; ours are read already.
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName("org.pelmora.Pelmora64");
    app.setWindowIcon(ProgramIcon());
    // The window holds both rings (about 280 KB): too big for the stack.
    auto form = std::make_unique<pelmora::TForm1>();
    form->show();
    form->activateWindow();
    pelmora::QuitSignals quit(*form);  // log-out, hang-up and Ctrl+C close the window too
    // A port on the command line connects as soon as the event loop runs, as a confirmed
    // connect dialog would.
    if (!line.port.empty())
        QTimer::singleShot(0, form.get(), [&form, &line] {
            form->Prog().ConnectTo(line.port, line.baud.value_or(0), line.frame.value_or(""));
        });
    return app.exec();
}
