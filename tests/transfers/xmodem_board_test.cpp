// Downloads from a simulated board on a pty, through the real link and serial thread: a board
// that sends its file by XMODEM as boards do (each block until it is acknowledged, EOT until
// it is acknowledged), with a stray EOT on the line, a stall inside a block, or a file-size
// limit on our side; afterwards it is a prompt that echoes each line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/pty_fixture.h"
#include "support/recording_dialogs.h"
#include "support/scratch_path.h"
#include "support/scripted_file_dialogs.h"
#include "support/terminal_fixture.h"
#include "transfers/text_file.h"
#include "transfers/transfers.h"
#include "transfers/xmodem_driver.h"

namespace pelmora {
namespace {

using namespace std::chrono_literals;
using namespace xmodem;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file the board sends: printable lines, n bytes, ending in CR LF.
std::string BoardFile(size_t n) {
    std::string s;
    for (int i = 0; s.size() + 2 < n; ++i) s += char('A' + i % 26);
    return s.substr(0, n - 2) + "\r\n";
}

class XmodemBoard {
  public:
    struct Script {
        std::string file;
        int strayEotAfter = -1;  // after this block's ACK, one 0x04 before the next block
        int stallIn = -1;        // stops for good halfway through this block
    };
    XmodemBoard(int fd, Script s) : fd_(fd), s_(std::move(s)), thread_([this] { Run(); }) {}
    ~XmodemBoard() {
        stop_ = true;
        thread_.join();
    }
    std::atomic<bool> sawCanCan{false};
    std::atomic<bool> sentEverything{false};

  private:
    void Put(const std::string& b) {
        for (size_t done = 0; done < b.size();) {
            const ssize_t w = write(fd_, b.data() + done, b.size() - done);
            if (w <= 0) return;
            done += size_t(w);
        }
    }
    // The next byte within ms, or -1.
    int Get(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0) continue;
            uint8_t b;
            if (read(fd_, &b, 1) != 1) continue;
            if (b == CAN && lastCan_) sawCanCan = true;
            lastCan_ = b == CAN;
            return b;
        } while (!stop_ && std::chrono::steady_clock::now() < until);
        return -1;
    }
    // Sends unit until it is acknowledged, as a careful board's sender does: resent on NAK or
    // after a second without answer, each copy into an emptied line, and after a resend the
    // other copies' answers let pass. False when the receiver cancelled.
    bool Deliver(const std::string& unit) {
        for (int tries = 0; tries < 20 && !stop_; ++tries) {
            while (Get(0) >= 0) {
            }
            Put(unit);  // a CAN CAN seen just now stops it only after this copy
            if (sawCanCan) return false;
            for (;;) {
                const int a = Get(1000);
                if (sawCanCan) return false;
                if (a == ACK) {
                    if (tries > 0)
                        while (Get(300) >= 0) {
                        }
                    return true;
                }
                if (a == NAK || a < 0) break;
            }
        }
        return false;
    }
    void Run() {
        while (!stop_ && Get(100) != NAK) {
        }
        const size_t blocks = (s_.file.size() + kData - 1) / kData;
        bool ok = true;
        for (size_t n = 1; ok && n <= blocks && !stop_; ++n) {
            std::string data = s_.file.substr((n - 1) * kData, kData);
            const std::string block = XmodemBlock(uint8_t(n), data);
            if (int(n) == s_.stallIn) {
                Put(block.substr(0, 66));
                // Then, like a board whose sender lost its place, it keeps resending the
                // block until it is cancelled.
                std::this_thread::sleep_for(100ms);
                ok = Deliver(block);
                break;
            }
            ok = Deliver(block);
            if (ok && int(n) == s_.strayEotAfter) Put(std::string(1, char(EOT)));
        }
        if (ok && s_.stallIn < 0) sentEverything = Deliver(std::string(1, char(EOT)));
        Prompt();
    }
    // The board's prompt: echoes what it gets, LF after CR.
    void Prompt() {
        while (!stop_) {
            const int b = Get(100);
            if (b < 0 || (b < 0x20 && b != '\r')) continue;  // a line editor's keys only
            const char c = char(b);
            Put(c == '\r' ? std::string("\r\n") : std::string(1, c));
        }
    }

    int fd_;
    Script s_;
    bool lastCan_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct BoardFixture : testing::Test {
    void SetUp() override { ASSERT_TRUE(live.Connect(115200)); }
    test::LiveLink live;
    NullPump pump;
    ScriptedFileDialogs files;
    RecordingDialogs dialogs;
    std::string screen;
    bool cancel = false;
    std::string fileName;
    XmodemDriver driver{live.link.Rx(), live.clock, pump,
                        [this](std::string_view s) { return live.link.SendString(s); },
                        [this](std::string_view t) { screen += t; }};
};

TEST_F(BoardFixture, ADownloadWithAStrayEotOnTheLineSavesTheWholeFile) {
    const std::string file = BoardFile(5 * 128);
    XmodemBoard board(live.pty.master, {file, 2, -1});
    const std::string path = test::ScratchPath("pelmora_stray_eot.bas");
    files.answers = {path};
    EXPECT_EQ(driver.Download(files, dialogs, fileName, cancel), XmodemResult::Done) << screen;
    EXPECT_TRUE(test::Eventually([&] { return board.sentEverything.load(); }));
    EXPECT_EQ(Slurp(path), file);
    std::remove(path.c_str());
}

// A download that stops halfway through a block: the board is told with CAN CAN, its leftover
// block bytes never reach the screen, and a line typed afterwards is echoed within 2 s.
TEST(BoardTerminal, ATimedOutDownloadCancelsTheBoardAndALineTypedAfterIsEchoed) {
    test::LiveLink live;
    ASSERT_TRUE(live.Connect(115200));
    SerialLink& l = live.link;
    RecordingSend answers;
    BlockGlyphRasterizer glyphs;
    Terminal term{live.clock, l.Rx(), answers, nullptr};
    term.Init(8, 16, &glyphs);
    NullPump pump;
    ScriptedFileDialogs files;
    RecordingDialogs dialogs;
    bool cancel = false;
    Transfers transfers{{live.clock,
                         pump,
                         l.Rx(),
                         {l.LinkState, l.BaudRate, l.LastRxTime, l.LastEscTime, l.EchoLinesPending},
                         [&l](std::string_view s) { return l.SendString(s); },
                         term.screen,
                         term.pump,
                         cancel,
                         files,
                         dialogs,
                         nullptr,
                         nullptr,
                         [](int32_t) {}}};
    std::string file(3 * 128, 'Z');
    XmodemBoard board(live.pty.master, {file, -1, 2});
    term.pump.XmodemSendRequest = term.pump.XmodemRequest = true;
    transfers.Timer3Timer();
    EXPECT_TRUE(test::Eventually([&] { return board.sawCanCan.load(); }));
    auto tick = [&] {
        term.pump.LastIdleTime = live.clock.NowMs();
        term.pump.Tick();
        std::this_thread::sleep_for(15ms);
    };
    for (int i = 0; i < 10; ++i) tick();
    term.pump.LastKeyTime = live.clock.NowMs();  // the keyboard, as the line is typed
    ASSERT_TRUE(l.SendString("PRINT 7\r"));
    const auto typed = std::chrono::steady_clock::now();
    auto shown = [&] {
        for (int r = 1; r <= 24; ++r)
            if (std::string(term.screen.TextRow(r)).find("PRINT 7") != std::string::npos)
                return true;
        return false;
    };
    while (!shown() && std::chrono::steady_clock::now() - typed < 2s) tick();
    std::string all;
    for (int r = 1; r <= 24; ++r) all += std::string(term.screen.TextRow(r)) + "\n";
    EXPECT_TRUE(shown()) << "no echo within 2 s of the typed line:\n" << all;
    EXPECT_EQ(all.find("ZZZ"), std::string::npos) << "block bytes on the screen:\n" << all;
    EXPECT_NE(all.find("** timeout error **"), std::string::npos) << all;
}

// In a child process with a file-size limit of 8 KiB: the finished download cannot be
// written, the old file stays byte for byte and no partial copy is left beside it.
TEST(BoardFileSizeLimit, ADownloadOntoAnExistingFileLeavesItAsItWas) {
    test::TempDir dir;
    const std::string path = dir.path + "/prog.bas";
    const std::string old = "10 PRINT \"OLD\"\r\n20 GOTO 10\r\n";
    ASSERT_TRUE(WriteWholeFile(path, old));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit lim{8192, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(10);
        int code = 0;
        {
            test::LiveLink live;
            if (!live.Connect(115200)) _exit(11);
            NullPump pump;
            ScriptedFileDialogs files;
            RecordingDialogs dialogs;
            bool cancel = false;
            std::string name;
            XmodemDriver driver{live.link.Rx(), live.clock, pump,
                                [&](std::string_view s) { return live.link.SendString(s); },
                                [](std::string_view) {}};
            XmodemBoard board(live.pty.master, {BoardFile(100 * 128), -1, -1});
            files.answers = {path};
            if (driver.Download(files, dialogs, name, cancel) != XmodemResult::Done)
                code = 12;
            else if (dialogs.log.find("Exception writing to file " + path) == std::string::npos)
                code = 13;
        }
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Slurp(path), old);
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1u) << "a partial copy was left beside the file";
}

}  // namespace
}  // namespace pelmora
