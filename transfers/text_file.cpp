#include "transfers/text_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>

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
    if (ferror(f.get())) return false;

    text.reserve(raw.size() + raw.size() / 16 + 2);
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r' || c == '\n') {
            text += "\r\n";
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
    ok = fflush(f) == 0 && ok;
    fclose(f);  // errors on closing are ignored
    return ok;
}

namespace {

bool WriteAllTo(int fd, std::string_view data) {
    // Past a file-size limit the write is to fail with EFBIG, not to end the program: the
    // signal is held back for the while and taken off again if it came.
    sigset_t xfsz, old;
    sigemptyset(&xfsz);
    sigaddset(&xfsz, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &xfsz, &old);
    bool ok = true;
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    const timespec none{0, 0};
    while (sigtimedwait(&xfsz, nullptr, &none) == SIGXFSZ) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

// A name in dir that no other file has, created; -1 when the folder takes no new file.
int CreateBeside(const std::string& dir, const std::string& base, std::string& name) {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    const uint64_t stamp = uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = dir + "." + base + "." + std::to_string(getpid()) + "-" +
               std::to_string(stamp + uint64_t(attempt)) + ".part";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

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
        const bool ok = WriteAllTo(fd, data);
        close(fd);
        return ok;
    }
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp;
    const int fd = CreateBeside(dir, base, temp);
    if (fd < 0) return false;
    bool ok =
        (!exists || fchmod(fd, st.st_mode & 07777) == 0) && WriteAllTo(fd, data) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

}  // namespace pelmora
