// posix_spawn with an argument vector: the name never passes through a shell. The child gets
// no descriptor beyond the standard three and a session of its own, so a Ctrl+C or a hang-up
// meant for the terminal does not reach it, and it outlives the terminal.
#include "diagnostics/posix_process.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace pelmora {

PosixServerProcess::PosixServerProcess(std::string executable)
    : executable_(std::move(executable)) {}

std::string PosixServerProcess::OwnExecutable() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

pid_t PosixServerProcess::Start(const std::string& blockName) const {
    if (executable_.empty()) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_init(&attr);
    // The terminal may ignore or block signals; the server starts from the defaults.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string exe = executable_, name = blockName;
    char* argv[] = {exe.data(), name.data(), nullptr};
    pid_t pid = -1;
    const int err = posix_spawn(&pid, exe.c_str(), &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return err == 0 ? pid : -1;
}

int PosixServerProcess::Wait(pid_t pid, const std::atomic<bool>& abandon) {
    // Polled rather than blocked in waitpid, so that a terminal that ends can leave the
    // server running without a thread stuck in the wait.
    const timespec pause{0, 20 * 1000000};
    for (;;) {
        int status = 0;
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            continue;
        }
        // Reaped by someone else: it has ended, with a code we cannot know.
        if (got < 0 && errno != EINTR) return 0;
        if (abandon.load(std::memory_order_acquire)) return kAbandoned;
        nanosleep(&pause, nullptr);
    }
}

int PosixServerProcess::Run(const std::string& blockName, const std::atomic<bool>& abandon) {
    const pid_t pid = Start(blockName);
    if (pid < 0) return kLaunchFailed;
    return Wait(pid, abandon);
}

}  // namespace pelmora
