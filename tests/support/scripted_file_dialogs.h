// File dialogs answered from a script: each Execute takes the next answer (an empty answer
// is a cancel) and records the dialog's title.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/file_dialogs.h"

namespace pelmora {

class ScriptedFileDialogs final : public FileDialogs {
  public:
    bool Execute(const FileDialogOptions& options, std::string& fileName) override {
        titles.emplace_back(options.title);
        if (whileShown) whileShown();
        if (answers.empty()) return false;
        std::string a = answers.front();
        answers.pop_front();
        if (a.empty()) return false;
        fileName = a;
        return true;
    }
    std::deque<std::string> answers;
    std::vector<std::string> titles;
    std::function<void()> whileShown;  // what the dialog's own loop runs meanwhile
};

}  // namespace pelmora
