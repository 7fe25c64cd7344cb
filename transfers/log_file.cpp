#include "transfers/log_file.h"

#include "transfers/dialog_options.h"

namespace pelmora {

bool LogFile::Open(const std::string& name, bool append) {
    Close();
    if (name.empty()) return false;
    file_ = fopen(name.c_str(), append ? "ab" : "wb");
    return file_ != nullptr;
}

bool LogFile::Append(uint8_t ch, bool flush) {
    if (!file_) return false;
    if (fputc(ch, file_) == EOF) return false;
    // Each completed line reaches the disk at once.
    return !flush || fflush(file_) == 0;
}

void LogFile::Close() {
    if (!file_) return;
    fflush(file_);
    fclose(file_);  // errors of both are ignored
    file_ = nullptr;
}

void LogControl::Begin(bool append, int32_t failCode) {
    if (file_.Open(SaveDialog1FileName, append)) {
        screen_.Log = &file_;
        screen_.Logging = true;
        return;
    }
    screen_.Logging = false;
    file_.Close();
    post_(failCode);
}

void LogControl::StartLog() {
    if (!files_.Execute(kSaveDialog1, SaveDialog1FileName)) return;
    StopLog();  // a log already open is closed before the new one
    Begin(false, kMsgLogCreateFailed);
}

void LogControl::StopLog() {
    screen_.Logging = false;
    file_.Close();
}

void LogControl::LogHotKey() {
    if (screen_.Logging) {
        StopLog();
        return;
    }
    if (SaveDialog1FileName.empty()) return;
    Begin(true, kMsgLogAppendFailed);
}

}  // namespace pelmora
