#include "settings/replace_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace pelmora {

bool WriteWhole(int fd, std::string_view data) {
    // The signal is held back for the while and taken off again if it came.
    sigset_t xfsz, old;
    sigemptyset(&xfsz);
    sigaddset(&xfsz, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &xfsz, &old);
    bool ok = true;
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    const int failed = errno;
    const timespec none{0, 0};
    while (sigtimedwait(&xfsz, nullptr, &none) == SIGXFSZ) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = failed;
    return ok;
}

namespace {

// A hidden name in the target's folder that no other file has, created with O_EXCL so a link
// planted there is never followed; -1 when the folder takes no new file.
int CreateBeside(const std::string& target, std::string& name) {
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    const uint64_t stamp = uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = dir + "." + base + "." + std::to_string(getpid()) + "-" +
               std::to_string(stamp + uint64_t(attempt)) + ".part";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

bool ReplaceBeside(const std::string& target, std::string_view data, const struct stat* old) {
    std::string temp;
    const int fd = CreateBeside(target, temp);
    if (fd < 0) return false;
    bool ok = true;
    if (old) {
        // Only root may give a file away; for anyone else the owner is already right.
        if (::geteuid() == 0) (void)!::fchown(fd, old->st_uid, old->st_gid);
        ok = ::fchmod(fd, old->st_mode & 07777) == 0;
    }
    ok = ok && WriteWhole(fd, data) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        const int failed = errno;
        ::unlink(temp.c_str());
        errno = failed;
    }
    return ok;
}

}  // namespace pelmora
