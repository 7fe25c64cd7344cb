// Runs a piece of a test as an ordinary user would meet it. Root passes every permission check
// such cases are about, so as root the piece runs in a child process with the uid and gid of
// "nobody", which then owns the fixture; otherwise it runs in place.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace pelmora::test {

inline constexpr uid_t kNobody = 65534;

// What `run` returned. `fileSizeLimit`, when given, is the most a file may grow to, as a full
// disk would have it (in a child process, which the limit then ends with).
inline std::string AsOrdinaryUser(const std::filesystem::path& fixture,
                                  const std::function<std::string()>& run,
                                  rlim_t fileSizeLimit = RLIM_INFINITY) {
    if (::geteuid() != 0 && fileSizeLimit == RLIM_INFINITY) return run();
    if (::geteuid() == 0) {
        (void)!::lchown(fixture.c_str(), kNobody, kNobody);
        for (const auto& e : std::filesystem::recursive_directory_iterator(fixture))
            (void)!::lchown(e.path().c_str(), kNobody, kNobody);
    }
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(3);
        if (fileSizeLimit != RLIM_INFINITY) {
            ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
            const struct rlimit limit { fileSizeLimit, fileSizeLimit };
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(4);
        }
        const std::string out = run();
        (void)!::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unprivileged part ran";
    return out;
}

}  // namespace pelmora::test
