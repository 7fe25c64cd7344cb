/*
 * Builds a modal QFileDialog from a toolkit-neutral description, and reads the clipboard. A dialog
 * is made afresh for a call, set up in full, handed to onShow and then run, so the hook sees it as
 * the user will. The caller's file name is both the suggestion and the result, and stays as it was
 * on cancel.
 */
#include "transfers/qt/qt_file_dialogs.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>

namespace pelmora {

QStringList QtFilters(std::string_view filter) {
    QStringList parts = QString::fromLatin1(filter.data(), qsizetype(filter.size())).split('|');
    QStringList out;
    // Parts go in pairs, and a last one without a partner is dropped: "A|*.a;*.b|C" gives just "A
    // (*.a *.b)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return out;
}

bool QtFileDialogs::Execute(const FileDialogOptions& o, std::string& fileName) {
    QFileDialog d(parent_);
    d.setOption(QFileDialog::DontUseNativeDialog);  // so the options below hold everywhere
    d.setWindowTitle(QString::fromLatin1(o.title.data(), qsizetype(o.title.size())));
    d.setAcceptMode(o.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(o.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    d.setOption(QFileDialog::DontConfirmOverwrite, !o.overwritePrompt);
    d.setOption(QFileDialog::ReadOnly, o.readOnly);
    d.setViewMode(QFileDialog::Detail);
    d.setSizeGripEnabled(true);
    std::string_view ext = o.defaultExt;
    if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
    d.setDefaultSuffix(QString::fromLatin1(ext.data(), qsizetype(ext.size())));
    if (!o.filter.empty()) {
        // The descriptions already show their patterns: the list shows them alone.
        d.setOption(QFileDialog::HideNameFilterDetails);
        d.setNameFilters(QtFilters(o.filter));
    }
    if (!fileName.empty()) d.selectFile(QString::fromStdString(fileName));
    if (onShow) onShow(d);
    // exec runs a nested event loop, so timers still fire while the caller waits here.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
    fileName = d.selectedFiles().front().toStdString();
    return true;
}

bool QtClipboard::Text(std::string& latin1) {
    latin1.clear();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return false;
    // Per code point, not per UTF-16 unit: a character beyond the BMP is one "?", not two.
    for (char32_t c : data->text().toUcs4()) latin1 += c <= 0xFF ? char(c) : '?';
    // The text can still be empty, and its line ends are passed on as they came.
    return true;
}

}  // namespace pelmora
