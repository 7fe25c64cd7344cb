// File open and save dialogs as the core asks for them. The window shows real dialogs; the
// headless tool and the tests answer from a script.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

struct FileDialogOptions {
    std::string_view title;
    std::string_view defaultExt;  // with its dot, ".bas"
    // Pairs of description and patterns, all separated by "|"; patterns by ";".
    std::string_view filter;
    bool save = false;
    bool overwritePrompt = false;  // save: ask before replacing a file
    bool mustExist = false;        // open: path and file must exist
    bool readOnly = false;         // open: the file is only read
};

class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // Shows the dialog. fileName holds the dialog's last choice and receives the new one;
    // false when the user cancelled.
    virtual bool Execute(const FileDialogOptions& options, std::string& fileName) = 0;
};

// Every dialog cancelled: for a program run with nobody to answer.
class NoFileDialogs final : public FileDialogs {
  public:
    bool Execute(const FileDialogOptions&, std::string&) override { return false; }
};

}  // namespace pelmora
