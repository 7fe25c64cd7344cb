// The log: the readable text that reaches character output, recorded in a file chosen with
// the save dialog; restarted afresh from the menu, appended to by the hot key.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "core/file_dialogs.h"
#include "serial/message_codes.h"
#include "terminal/screen.h"

namespace pelmora {

// One buffered file behind character output's log seam.
class LogFile final : public LogSink {
  public:
    ~LogFile() override { Close(); }
    // "wb" afresh or "ab" to append. False when the file cannot be opened.
    bool Open(const std::string& name, bool append);
    bool Append(uint8_t ch, bool flush) override;
    void Close() override;

  private:
    FILE* file_ = nullptr;
};

class LogControl {
  public:
    // post leaves a code for the deferred messages, whose text names SaveDialog1FileName.
    LogControl(Screen& screen, FileDialogs& files, std::function<void(int32_t)> post)
        : screen_(screen), files_(files), post_(std::move(post)) {}

    // "LOG to file": choose a file and start a new log in it.
    void StartLog();
    // "STOP logging", also the full reset and shut-down.
    void StopLog();
    // The log hot key: stops, or appends to the last chosen file again.
    void LogHotKey();

    bool Logging() const { return screen_.Logging; }

    std::string SaveDialog1FileName;  // kept for the hot key and the messages

  private:
    void Begin(bool append, int32_t failCode);

    Screen& screen_;
    FileDialogs& files_;
    std::function<void(int32_t)> post_;
    LogFile file_;
};

}  // namespace pelmora
