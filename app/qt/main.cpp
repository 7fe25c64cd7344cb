// Pelmora: a graphical VT terminal for serial ports.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <memory>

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
    // With a parameter, the process is the diagnostics console server, before any window.
    if (argc > 1) return pelmora::RunConsoleServer(argv[1], argv[0]);
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName("org.pelmora.Pelmora64");
    app.setWindowIcon(ProgramIcon());
    // The window holds both rings (about 280 KB): too big for the stack.
    auto form = std::make_unique<pelmora::TForm1>();
    form->show();
    form->activateWindow();
    pelmora::QuitSignals quit(*form);  // log-out, hang-up and Ctrl+C close the window too
    return app.exec();
}
