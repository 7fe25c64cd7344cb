// The console server as a real child process on real shared memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "diagnostics/console_server_link.h"
#include "diagnostics/posix_process.h"
#include "diagnostics/posix_shm.h"
#include "support/console_block.h"
#include "support/recording_dialogs.h"

extern char** environ;

namespace pelmora {
namespace {

#ifdef PELMORA_SERVER_EXE
constexpr const char* kServer = PELMORA_SERVER_EXE;
#else
constexpr const char* kServer = nullptr;
#endif

template <typename F>
bool Eventually(F condition, int ms = 10000) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// A ring name of our own, as the terminal makes them: 16 upper-case hexadecimal digits.
std::string UniqueName() {
    SystemRandom random;
    uint8_t b[8];
    random.Fill(b, sizeof b);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string name;
    for (uint8_t x : b) name += {kDigits[x >> 4], kDigits[x & 15]};
    return name;
}

// Sets environment variables for the children started inside one test, and puts them back.
struct ScopedEnv {
    explicit ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> vars) {
        for (auto [name, value] : vars) {
            const char* old = std::getenv(name);
            saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    ~ScopedEnv() {
        for (auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

struct ServerProcessTest : ::testing::Test {
    void SetUp() override {
        if (!kServer) GTEST_SKIP() << "built without the Qt shell";
    }
    ScopedEnv env{{"QT_QPA_PLATFORM", "offscreen"}};
    PosixServerProcess server{kServer ? kServer : ""};
    std::atomic<bool> never{false};
};

TEST(PosixSharedMemory, BlocksAreOnlyForThisUserAreNeverTakenOverAndGoWithTheTerminal) {
    const std::string name = UniqueName();
    const std::string file = "/dev/shm/pelmora-" + name;
    {
        PosixSharedMemory memory;
        SharedMemory::Failure failure;
        uint8_t* block = memory.Create(name, ConsoleRing::kBlockSize, failure);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(failure, SharedMemory::Failure::None);
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, 65544);
        block[65543] = 1;  // the whole block is mapped

        // A name that is already taken, by us or anyone, is refused rather than shared.
        EXPECT_EQ(memory.Create(name, ConsoleRing::kBlockSize, failure), nullptr);
        EXPECT_EQ(failure, SharedMemory::Failure::Create);

        // The name can go before the memory does; the mapping stays, and a block made since
        // under the name, someone else's, is left alone at the end.
        memory.RemoveNames();
        EXPECT_NE(access(file.c_str(), F_OK), 0) << "the name outlived RemoveNames";
        block[0] = 7;
        EXPECT_EQ(block[0], 7);
        const int other = shm_open(("/pelmora-" + name).c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
        ASSERT_GE(other, 0);
        close(other);
    }
    EXPECT_EQ(access(file.c_str(), F_OK), 0) << "another's block under the name was removed";
    shm_unlink(("/pelmora-" + name).c_str());
    {
        PosixSharedMemory memory;
        SharedMemory::Failure failure;
        ASSERT_NE(memory.Create(name, ConsoleRing::kBlockSize, failure), nullptr);
    }
    EXPECT_NE(access(file.c_str(), F_OK), 0) << "the block outlived the terminal";
}

// The server with its standard error kept: the exit code, and the text.
int RunServer(const std::string& name, std::string& err) {
    char path[] = "/tmp/pelmora-server-err-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 2);
    std::string exe = kServer, arg = name;
    char* argv[] = {exe.data(), arg.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // A server that wrongly opened its window would run for ever.
    int status = 0;
    if (spawned == 0 && !Eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    err.assign(size_t(lseek(fd, 0, SEEK_END)), '\0');
    pread(fd, err.data(), err.size(), 0);
    close(fd);
    unlink(path);
    if (spawned != 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string FileBytes(const std::string& path) {
    std::string got(200000, '\0');
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) return {};
    got.resize(size_t(std::max<ssize_t>(pread(fd, got.data(), got.size(), 0), 0)));
    close(fd);
    return got;
}

// A block in /dev/shm made by hand, removed at the end.
struct HandBlock {
    explicit HandBlock(std::string n) : name(std::move(n)), file("/dev/shm/pelmora-" + name) {}
    ~HandBlock() {
        unlink(file.c_str());
        if (!target.empty()) unlink(target.c_str());
    }
    // A block of that size and mode, its bytes a pattern that shows any write.
    void Make(off_t size, mode_t mode) {
        const int fd = open(file.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size), 0);
        pattern.assign(size_t(size), '\0');
        for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = char(i * 7 + 3);
        ASSERT_EQ(pwrite(fd, pattern.data(), pattern.size(), 0), ssize_t(pattern.size()));
        ASSERT_EQ(fchmod(fd, mode), 0);
        close(fd);
    }
    std::string name, file, target, pattern;
};

// A name of any other form never reaches the server from the command line (the program takes
// it for a port); the server's own check still refuses it.
TEST(ServerBlockTest, ANameNotOfTheRingsFormIsRefused) {
    for (const char* name :
         {"some-other-block", "0123456789abcdef", "0123456789ABCDE", "../0123456789ABCD"}) {
        SCOPED_TRACE(name);
        ServerBlock block;
        int code = 0;
        std::string error;
        EXPECT_FALSE(block.Open(name, ConsoleRing::kBlockSize, code, error));
        EXPECT_EQ(code, 2);
        EXPECT_NE(error.find("not a console block name"), std::string::npos) << error;
    }
}

// The server opens only the terminal's own blocks, and leaves everything else as it found it.
TEST_F(ServerProcessTest, TheServerRefusesEveryBlockButTheTerminalsOwn) {
    enum Kind { NoBlock, Sized, Foreign, Link, Fifo, Folder };
    const struct {
        const char* what;
        std::string name;
        Kind kind;
        off_t size;
        mode_t mode;
        int code;
        const char* phrase;
    } cases[] = {
        {"no block", UniqueName(), NoBlock, 0, 0, 1, "No such file"},
        {"twice the size", UniqueName(), Sized, 131072, 0600, 2, "size"},
        {"too small", UniqueName(), Sized, 100, 0600, 2, "size"},
        {"one byte more", UniqueName(), Sized, 65545, 0600, 2, "size"},
        {"readable by others", UniqueName(), Sized, 65544, 0644, 2, "mode 0600"},
        {"mode 0400", UniqueName(), Sized, 65544, 0400, 2, "mode 0600"},
        {"another user's", UniqueName(), Foreign, 65544, 0600, 2, "another user"},
        {"a link to a good block", UniqueName(), Link, 65544, 0600, 2, "cannot open"},
        {"a FIFO", UniqueName(), Fifo, 0, 0600, 2, "not a shared-memory block"},
        {"a folder", UniqueName(), Folder, 0, 0700, 2, "cannot open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HandBlock block(c.name);
        switch (c.kind) {
            case NoBlock: break;
            case Sized: block.Make(c.size, c.mode); break;
            case Foreign:
                if (geteuid() != 0) continue;  // only root can give a block away
                block.Make(c.size, c.mode);
                ASSERT_EQ(chown(block.file.c_str(), 65534, 65534), 0);
                break;
            case Link: {
                HandBlock target(UniqueName());
                target.Make(c.size, c.mode);
                block.target = target.file;
                target.file.clear();  // removed by the link's block
                ASSERT_EQ(symlink(block.target.c_str(), block.file.c_str()), 0);
                block.pattern = target.pattern;
                break;
            }
            case Fifo: ASSERT_EQ(mkfifo(block.file.c_str(), c.mode), 0); break;
            case Folder: ASSERT_EQ(mkdir(block.file.c_str(), c.mode), 0); break;
        }
        std::string err;
        EXPECT_EQ(RunServer(c.name, err), c.code);
        EXPECT_NE(err.find(c.phrase), std::string::npos) << err;
        if (!block.pattern.empty()) {
            EXPECT_EQ(FileBytes(c.kind == Link ? block.target : block.file), block.pattern)
                << "the refused block was written";
        }
        if (c.kind == Folder) rmdir(block.file.c_str());
    }
}

TEST_F(ServerProcessTest, StartUpFailuresEndWithTheirExitCodes) {
    // No display: no console window.
    PosixSharedMemory memory;
    SharedMemory::Failure failure;
    const std::string name = UniqueName();
    ASSERT_NE(memory.Create(name, ConsoleRing::kBlockSize, failure), nullptr);
    {
        ScopedEnv noDisplay{
            {"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}};
        EXPECT_EQ(server.Run(name, never), 3);
    }

    PosixServerProcess nowhere("/nonexistent/pelmora64");
    EXPECT_EQ(nowhere.Run(name, never), ServerProcess::kLaunchFailed);
}

// A block cut short under a running server: it ends with exit code 2 and a word on standard
// error, not with SIGBUS.
TEST_F(ServerProcessTest, ABlockTruncatedWhileTheServerRunsEndsItCleanly) {
    for (off_t size : {off_t(0), off_t(4096), off_t(65540)}) {
        SCOPED_TRACE(size);
        PosixSharedMemory memory;
        SharedMemory::Failure failure;
        const std::string name = UniqueName();
        uint8_t* block = memory.Create(name, ConsoleRing::kBlockSize, failure);
        ASSERT_NE(block, nullptr);
        ConsoleRing ring(block);
        ring.Reset();
        ring.Write("\x8Fread me\r\n");
        int code = -1;
        std::string err;
        std::thread run([&] { code = RunServer(name, err); });
        EXPECT_TRUE(Eventually([&] { return ring.ReadIndex() == ring.WriteIndex(); }));
        const int fd = open(("/dev/shm/pelmora-" + name).c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size), 0);
        close(fd);
        run.join();
        EXPECT_EQ(code, 2);
        EXPECT_NE(err.find("cut short"), std::string::npos) << err;
    }
}

TEST_F(ServerProcessTest, TheServerReadsWhatIsWrittenIgnoresCtrlCAndEndsWhenItsWindowGoes) {
    PosixSharedMemory memory;
    SharedMemory::Failure failure;
    const std::string name = UniqueName();
    uint8_t* block = memory.Create(name, ConsoleRing::kBlockSize, failure);
    ASSERT_NE(block, nullptr);
    ConsoleRing ring(block);
    ring.Reset();
    ring.Write(
        "\x8F"
        "before the server\r\n");

    const pid_t pid = server.Start(name);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(Eventually([&] { return ring.ReadIndex() == ring.WriteIndex(); }))
        << "the server did not take the text waiting for it";
    const int32_t first = ring.ReadIndex();
    EXPECT_EQ(first, 20);

    // Ctrl+C reaches a console as SIGINT here: it must not end the server.
    ASSERT_EQ(kill(pid, SIGINT), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ring.Write(
        "\xCF"
        "after\x8F\r\n");
    EXPECT_TRUE(Eventually([&] { return ring.ReadIndex() == first + 9; }))
        << "the server stopped reading after Ctrl+C";

    // Closing the window ends the process; the system's way to close it is a signal.
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(PosixServerProcess::Wait(pid, never), 128 + SIGTERM);
}

// The watcher around a real server: its end switches diagnostics off.
TEST_F(ServerProcessTest, TheWatcherSwitchesTracingOffWhenTheRealServerEnds) {
    struct Watched final : ServerProcess {
        explicit Watched(PosixServerProcess& p) : inner(p) {}
        int Run(const std::string& name, const std::atomic<bool>& abandon) override {
            pid = inner.Start(name);
            return pid < 0 ? kLaunchFailed : PosixServerProcess::Wait(pid, abandon);
        }
        PosixServerProcess& inner;
        std::atomic<pid_t> pid{0};
    } watched(server);
    struct Messages final : ServerMessages {
        void ShowServerMessage(std::string_view text) override {
            std::lock_guard<std::mutex> lock(m);
            log += text;
        }
        std::mutex m;
        std::string log;
    } messages;
    SteadyClock clock;
    RecordingDialogs dialogs;
    PosixSharedMemory memory;
    SystemRandom random;
    LocalTimeOfDay time;
    DiagTrace trace(time);
    ConsoleServerLink link(trace, clock, dialogs, {memory, watched, random, time, messages});

    link.SelectMode(1);
    ASSERT_EQ(dialogs.log, "");
    ASSERT_TRUE(Eventually([&] { return watched.pid.load() > 0; }));
    const uint8_t data[] = {'O', 'K', '\r', '\n'};
    trace.RxDump(data, sizeof data);
    // Seen through a mapping of our own, by the block's name: the server takes the dump.
    ServerBlock view;
    int code = 0;
    std::string error;
    ASSERT_TRUE(view.Open(link.ConsoleRingName, ConsoleRing::kBlockSize, code, error)) << error;
    ConsoleRing ring(view.Base());
    EXPECT_GT(ring.WriteIndex(), 40);
    EXPECT_TRUE(Eventually([&] { return ring.ReadIndex() == ring.WriteIndex(); }));

    ASSERT_EQ(kill(watched.pid.load(), SIGTERM), 0);
    EXPECT_TRUE(Eventually([&] { return link.DiagMode() == 0 && !link.ServerRunning(); }));
    std::lock_guard<std::mutex> lock(messages.m);
    EXPECT_EQ(messages.log, "");
}

}  // namespace
}  // namespace pelmora
