#include "input/qt/qt_input_query.h"

#include <QInputDialog>

namespace pelmora {

namespace {

QString Text(std::string_view s) {
    QString t = QString::fromLatin1(s.data(), qsizetype(s.size()));
    t.replace('\r', '\n');
    return t;
}

}  // namespace

bool QtInputQuery::Ask(std::string_view caption, std::string_view prompt, std::string& value) {
    QInputDialog box(parent);
    box.setObjectName("InputQuery");
    box.setInputMode(QInputDialog::TextInput);
    box.setWindowTitle(Text(caption));
    box.setLabelText(Text(prompt));
    box.setTextValue(QString::fromLatin1(value.data(), qsizetype(value.size())));
    if (box.exec() != QDialog::Accepted) return false;
    // The box is the only way in for bytes above 0x7F here: they go as Latin-1.
    value = box.textValue().toLatin1().toStdString();
    return true;
}

}  // namespace pelmora
