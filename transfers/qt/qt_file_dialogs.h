// The core's file dialogs as Qt file dialogs, and the clipboard's text as Latin-1 bytes.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "core/clipboard.h"
#include "core/file_dialogs.h"

class QFileDialog;
class QWidget;

namespace pelmora {

// "Desc|patterns|Desc|patterns" as Qt's "Desc (patterns);;Desc (patterns)". Qt takes the
// patterns from the last bracket group; shown with the details hidden, each reads as Desc.
QStringList QtFilters(std::string_view filter);

class QtFileDialogs final : public FileDialogs {
  public:
    explicit QtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    bool Execute(const FileDialogOptions& options, std::string& fileName) override;

    // Lets a test look at (and answer) each dialog before it runs.
    std::function<void(QFileDialog&)> onShow;

  private:
    QWidget* parent_;
};

class QtClipboard final : public Clipboard {
  public:
    // One byte per character; a character outside Latin-1 becomes "?".
    bool Text(std::string& latin1) override;
};

}  // namespace pelmora
