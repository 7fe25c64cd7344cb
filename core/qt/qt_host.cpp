#include "core/qt/qt_host.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace pelmora {

namespace {

QString FromBytes(std::string_view s) {
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// A box shown before its window (the palette file's message at start-up) is centred on the
// screen, as a box without a window is, not on a window that is not there yet.
QWidget* Owner(QWidget* parent) {
    return parent && parent->isVisible() ? parent : nullptr;
}

int RunBox(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);  // the texts pad with spaces, which rich text would fold
    return box.exec();
}

}  // namespace

QString MessageBoxText(std::string_view text) {
    QString out = FromBytes(text);
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

void QtDialogs::ShowMessage(std::string_view text) {
    QMessageBox box(QMessageBox::NoIcon, title, MessageBoxText(text), QMessageBox::Ok,
                    Owner(parent));
    RunBox(box);
}

void QtDialogs::ShowError(std::string_view caption, std::string_view text) {
    QMessageBox box(QMessageBox::Critical, FromBytes(caption), MessageBoxText(text),
                    QMessageBox::Ok, Owner(parent));
    RunBox(box);
}

void QtDialogs::ShowWarning(std::string_view caption, std::string_view text) {
    QMessageBox box(QMessageBox::Warning, FromBytes(caption), MessageBoxText(text), QMessageBox::Ok,
                    Owner(parent));
    shownWarnings_.push_back({&box, std::string(caption), std::string(text)});
    RunBox(box);
    std::erase_if(shownWarnings_, [&box](const ShownWarning& w) { return w.box == &box; });
}

void QtDialogs::CloseWarning(std::string_view caption, std::string_view text) {
    // Its exec returns once the loops nested inside it have ended.
    for (const ShownWarning& w : shownWarnings_)
        if (w.caption == caption && w.text == text) w.box->done(QMessageBox::Ok);
}

Dialogs::Answer QtDialogs::AbortRetryIgnore(std::string_view caption, std::string_view text) {
    QMessageBox box(QMessageBox::Warning, FromBytes(caption), MessageBoxText(text),
                    QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, Owner(parent));
    switch (RunBox(box)) {
        case QMessageBox::Retry: return Answer::Retry;
        case QMessageBox::Ignore: return Answer::Ignore;
        default: return Answer::Abort;  // closing the box aborts too
    }
}

void QtMessagePump::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace pelmora
