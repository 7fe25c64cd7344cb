/*
 * Reads text with its line ends made uniform, and writes data either straight into a file or by
 * replacing the old one. The replacing save first follows a symlink, then chooses by what is at
 * the target: a regular file or nothing goes through ReplaceBeside, other things are written in
 * place.
 */
#include "transfers/text_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>

#include "settings/replace_file.h"

namespace pelmora {

namespace {
struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;
}  // namespace

bool ReadTextLines(const std::string& path, std::string& text) {
    text.clear();
    File f(fopen(path.c_str(), "rb"));
    if (!f) return false;
    std::string raw;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f.get())) > 0) raw.append(buf, n);
    // fread returns 0 at the end and on an error alike; text is not filled yet, so it stays empty.
    if (ferror(f.get())) return false;

    text.reserve(raw.size() + raw.size() / 16 + 2);
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r' || c == '\n') {
            text += "\r\n";
            // CR LF counts once, LF CR twice: "a\r\n\nb" becomes "a\r\n\r\nb\r\n".
            if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        } else {
            text += c;
        }
    }
    if (!text.empty() && raw.back() != '\r' && raw.back() != '\n') text += "\r\n";
    return true;
}

bool WriteWholeFile(const std::string& path, std::string_view data) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    // Buffered bytes may fail only now, so the flush must count; it comes first in the expression
    // to run even after a short write.
    ok = fflush(f) == 0 && ok;
    fclose(f);  // errors on closing are ignored
    return ok;
}

bool SaveFileReplacing(const std::string& path, std::string_view data) {
    std::string target = path;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (!realpath(path.c_str(), resolved)) return WriteWholeFile(path, data);  // dangling
        target = resolved;
    }
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        // Never renamed over: a FIFO without a reader fails at once instead of blocking.
        const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        const bool ok = WriteWhole(fd, data);
        close(fd);
        return ok;
    }
    // st now describes the target, not the link.
    return ReplaceBeside(target, data, exists ? &st : nullptr);
}

}  // namespace pelmora
