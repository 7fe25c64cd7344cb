// Pelmora: a graphical VT terminal for serial ports.
#include <QApplication>
#include <memory>

#include "app/qt/form1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The window holds both rings (about 280 KB): too big for the stack.
    auto form = std::make_unique<pelmora::TForm1>();
    form->show();
    form->activateWindow();
    return app.exec();
}
