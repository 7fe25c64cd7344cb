/*
 * Takes the place of on-screen dialogs: each call appends one entry, ended by a line feed, to log
 * and raises count by one, so a test sets answer first and reads log afterwards.
 */
#pragma once

#include <string>
#include <string_view>

#include "core/host.h"
#include "support/recording_dialogs.h"

namespace pelmora {

// Records the texts and answers every question with a preset choice.
class RecordingDialogs final : public Dialogs {
  public:
    void ShowMessage(std::string_view text) override {
        log += std::string(text) + "\n";
        ++count;
    }
    void ShowError(std::string_view caption, std::string_view text) override {
        log += std::string(caption) + ": " + std::string(text) + "\n";
        ++count;
    }
    void ShowWarning(std::string_view caption, std::string_view text) override {
        // Counted once, inside ShowError; log doesn't tell a warning from an error.
        ShowError(caption, text);
    }
    Answer AbortRetryIgnore(std::string_view caption, std::string_view text) override {
        ShowError(caption, text);
        return answer;
    }
    Answer answer = Answer::Abort;
    std::string log;
    int count = 0;
};

}  // namespace pelmora
