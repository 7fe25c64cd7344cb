// Pelmora: a graphical VT terminal for serial ports.
#include <QApplication>

#include "app/qt/form1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    pelmora::TForm1 form;
    form.show();
    return app.exec();
}
