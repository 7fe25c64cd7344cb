// The console server as a real child process on real shared memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "diagnostics/console_server_link.h"
#include "diagnostics/posix_process.h"
#include "diagnostics/posix_shm.h"
#include "support/console_block.h"
#include "support/recording_dialogs.h"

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

std::string UniqueName(const char* what) {
    SystemRandom random;
    uint8_t b[4];
    random.Fill(b, sizeof b);
    char text[64];
    std::snprintf(text, sizeof text, "PelmoraTest%s%d_%02X%02X%02X%02X", what, int(getpid()), b[0],
                  b[1], b[2], b[3]);
    return text;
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
    const std::string name = UniqueName("Shm");
    const std::string file = "/dev/shm/" + name;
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
    }
    EXPECT_NE(access(file.c_str(), F_OK), 0) << "the block outlived the terminal";
}

TEST_F(ServerProcessTest, StartUpFailuresEndWithTheirExitCodes) {
    // No block of that name.
    EXPECT_EQ(server.Run(UniqueName("Missing"), never), 1);

    // A block too small for the ring cannot be mapped whole.
    const std::string small = UniqueName("Small");
    const int fd = shm_open(("/" + small).c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 100), 0);
    close(fd);
    EXPECT_EQ(server.Run(small, never), 2);

    // No display: no console window.
    PosixSharedMemory memory;
    SharedMemory::Failure failure;
    const std::string name = UniqueName("NoDisplay");
    ASSERT_NE(memory.Create(name, ConsoleRing::kBlockSize, failure), nullptr);
    {
        ScopedEnv noDisplay{
            {"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}};
        EXPECT_EQ(server.Run(name, never), 3);
    }
    shm_unlink(("/" + small).c_str());

    PosixServerProcess nowhere("/nonexistent/pelmora64");
    EXPECT_EQ(nowhere.Run(name, never), ServerProcess::kLaunchFailed);
}

TEST_F(ServerProcessTest, TheServerReadsWhatIsWrittenIgnoresCtrlCAndEndsWhenItsWindowGoes) {
    PosixSharedMemory memory;
    SharedMemory::Failure failure;
    const std::string name = UniqueName("Reads");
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
    int code = 0;
    uint8_t* view = OpenSharedBlock(link.ConsoleRingName, ConsoleRing::kBlockSize, code);
    ASSERT_NE(view, nullptr);
    ConsoleRing ring(view);
    EXPECT_GT(ring.WriteIndex(), 40);
    EXPECT_TRUE(Eventually([&] { return ring.ReadIndex() == ring.WriteIndex(); }));
    munmap(view, ConsoleRing::kBlockSize);

    ASSERT_EQ(kill(watched.pid.load(), SIGTERM), 0);
    EXPECT_TRUE(Eventually([&] { return link.DiagMode() == 0 && !link.ServerRunning(); }));
    std::lock_guard<std::mutex> lock(messages.m);
    EXPECT_EQ(messages.log, "");
}

}  // namespace
}  // namespace pelmora
