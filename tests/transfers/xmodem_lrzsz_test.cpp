// Our XMODEM against lrzsz's rx and sx over pseudo-terminals at 115200 baud, through the
// real link and serial thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "support/lrzsz_peer.h"
#include "support/pty_fixture.h"
#include "support/recording_dialogs.h"
#include "support/scripted_file_dialogs.h"
#include "transfers/normalise_text.h"
#include "transfers/text_file.h"
#include "transfers/xmodem_driver.h"

namespace pelmora {
namespace {

using test::Bridge;
using test::LiveLink;
using test::PeerProcess;
using test::TempDir;

// Generous: on a loaded machine the peers start and end slowly.
constexpr std::chrono::milliseconds kPeerBound = std::chrono::seconds(20);

bool HaveLrzsz() {
    return system("command -v rx >/dev/null 2>&1 && command -v sx >/dev/null 2>&1") == 0;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lines of printable text, n bytes in all.
std::string RandomText(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) {
        size_t len = 1 + rng() % 70;
        for (size_t i = 0; i < len && s.size() < n; ++i) s += char(32 + rng() % 95);
        if (s.size() + 2 <= n) s += "\r\n";
    }
    return s;
}

std::string RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(rng());
    s.back() = 'z';  // trailing NULs would be taken for padding
    return s;
}

struct LrzszFixture : testing::Test {
    void SetUp() override {
        if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz is not installed";
        ASSERT_TRUE(live.Connect(115200));
    }
    XmodemDriver Driver() {
        return XmodemDriver(
            live.link.Rx(), live.clock, pump,
            [this](std::string_view s) { return live.link.SendString(s); },
            [this](std::string_view t) { screen += t; });
    }
    LiveLink live;
    NullPump pump;
    TempDir dir;
    ScriptedFileDialogs files;
    RecordingDialogs dialogs;
    std::string screen;
    bool cancel = false;
    std::string fileNameUp, fileNameDown;
};

TEST_F(LrzszFixture, UploadsToRxByteForByte) {
    for (size_t size : {size_t(1), size_t(128), size_t(129), size_t(300), size_t(40000)}) {
        SCOPED_TRACE(size);
        const std::string source = dir.path + "/up" + std::to_string(size) + ".bas";
        const std::string received = "rx" + std::to_string(size) + ".bin";
        ASSERT_TRUE(WriteWholeFile(source, RandomText(size, uint32_t(size))));

        PeerProcess rx;
        Bridge bridge(live.pty.master, test::RxBoardCommand(live.pty.master),
                      [&]() -> PeerProcess* {
                          return rx.Spawn({"rx", "-b", "-q", received}, dir.path) ? &rx : nullptr;
                      });
        files.answers = {source};
        screen.clear();
        XmodemDriver d = Driver();
        EXPECT_EQ(d.Upload(files, dialogs, fileNameUp, cancel), XmodemResult::Done) << screen;
        ASSERT_TRUE(test::Eventually([&] { return bridge.peerDone.load(); }, kPeerBound));
        EXPECT_EQ(bridge.peerStatus.load(), 0);

        std::string text;
        ASSERT_TRUE(ReadTextLines(source, text));
        NormaliseText(text, false, true);
        const std::string got = Slurp(dir.path + "/" + received);
        EXPECT_EQ(got.size(), text.size());
        EXPECT_TRUE(got == text);
        EXPECT_EQ(screen.substr(screen.size() - 10), "  wait...\r");
    }
    EXPECT_EQ(files.titles.front(), "XModem LOAD");
}

TEST_F(LrzszFixture, DownloadsFromSxByteForByte) {
    for (size_t size : {size_t(1), size_t(128), size_t(129), size_t(300), size_t(40000)}) {
        SCOPED_TRACE(size);
        const std::string source = "sx" + std::to_string(size) + ".bin";
        const std::string saved = dir.path + "/down" + std::to_string(size) + ".bas";
        const std::string data = RandomBytes(size, uint32_t(size) + 7);
        ASSERT_TRUE(WriteWholeFile(dir.path + "/" + source, data));

        PeerProcess sx;
        Bridge bridge(live.pty.master, [&]() -> PeerProcess* {
            return sx.Spawn({"sx", "-b", "-q", source}, dir.path) ? &sx : nullptr;
        });
        // The download's one NAK goes out at once, as it would to a board already running sx.
        ASSERT_TRUE(test::Eventually([&] { return bridge.peerStarted.load(); }, kPeerBound));
        ASSERT_TRUE(sx.WaitReading());
        files.answers = {saved};
        screen.clear();
        XmodemDriver d = Driver();
        EXPECT_EQ(d.Download(files, dialogs, fileNameDown, cancel), XmodemResult::Done) << screen;
        ASSERT_TRUE(test::Eventually([&] { return bridge.peerDone.load(); }, kPeerBound));
        EXPECT_EQ(bridge.peerStatus.load(), 0);

        // sx pads the last block with SUB; the save adds CR LF.
        std::string expected = data + std::string((128 - size % 128) % 128, '\x1a') + "\r\n";
        const std::string got = Slurp(saved);
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
    EXPECT_EQ(files.titles.front(), "XModem SAVE");
}

// rx waits a moment after the EOT for a second one before it answers; a key typed meanwhile
// would be taken for the answer. The upload ends only on the EOT's ACK, so a key typed 300 ms
// after the EOT (once the keyboard is free again) reaches a finished rx.
TEST_F(LrzszFixture, RxReportsACompleteFileWhenAKeyIsTyped300msAfterTheEot) {
    const std::string source = dir.path + "/key.bas";
    ASSERT_TRUE(WriteWholeFile(source, RandomText(1000, 99)));
    PeerProcess rx;
    Bridge bridge(live.pty.master, test::RxBoardCommand(live.pty.master), [&]() -> PeerProcess* {
        return rx.Spawn({"rx", "-b", "-q", "key.bin"}, dir.path) ? &rx : nullptr;
    });
    files.answers = {source};
    std::chrono::steady_clock::time_point eotAt{};
    XmodemDriver d(
        live.link.Rx(), live.clock, pump,
        [&](std::string_view s) {
            if (s == "\x04" && eotAt == std::chrono::steady_clock::time_point{})
                eotAt = std::chrono::steady_clock::now();
            return live.link.SendString(s);
        },
        [this](std::string_view t) { screen += t; });
    EXPECT_EQ(d.Upload(files, dialogs, fileNameUp, cancel), XmodemResult::Done) << screen;
    ASSERT_NE(eotAt, std::chrono::steady_clock::time_point{});
    std::this_thread::sleep_until(eotAt + std::chrono::milliseconds(300));
    ASSERT_TRUE(live.link.SendString("x"));  // the keyboard's, now that the transfer is over
    ASSERT_TRUE(test::Eventually([&] { return bridge.peerDone.load(); }, kPeerBound));
    EXPECT_EQ(bridge.peerStatus.load(), 0) << "rx did not report a complete file";
    std::string text;
    ASSERT_TRUE(ReadTextLines(source, text));
    NormaliseText(text, false, true);
    EXPECT_TRUE(Slurp(dir.path + "/key.bin") == text);
}

}  // namespace
}  // namespace pelmora
