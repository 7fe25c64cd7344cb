/*
 * Drives a LogControl through the terminal fixture and compares the bytes that end up on disk.
 * Received text is fed to the terminal, whose character output reaches the log, while scripted
 * dialogs supply the file name and message codes are collected in a vector. Together the tests pin
 * down which bytes are logged, when they are flushed, how append differs from a new file, and how
 * write and open failures show.
 */
#include "transfers/log_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "serial/deferred_messages.h"
#include "support/scratch_path.h"
#include "support/scripted_file_dialogs.h"
#include "support/terminal_fixture.h"

namespace pelmora {
namespace {

struct LogFixture : testing::Test, test::TerminalFixture {
    ScriptedFileDialogs files;
    std::vector<int32_t> posted;
    // Holds references to the screen and the dialogs, so it is declared after them; the callback
    // reaches the posted codes through the fixture.
    LogControl log{term.screen, files, [this](int32_t c) { posted.push_back(c); }};
    // One file per test and process: ctest runs the cases side by side, other builds too.
    const std::string path = testing::TempDir() + "pelmora_log_" + std::to_string(getpid()) + "_" +
                             testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";

    void SetUp() override { std::remove(path.c_str()); }
    void TearDown() override { std::remove(path.c_str()); }
    void StartLog(const std::string& name) {
        files.answers = {name};
        log.StartLog();
    }
    // Opens the file separately, so it sees only what has left the log's own buffer.
    std::string OnDisk() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(LogFixture, HoldsOnlyTheReadableTextThatReachesCharacterOutput) {
    StartLog(path);
    EXPECT_EQ(files.titles, (std::vector<std::string>{"Save File As"}));
    ASSERT_TRUE(log.Logging());
    struct {
        std::string received, logged;
    } cases[] = {
        {"ab\r\n\x1b[2J\x07"
         "c",
         "ab\r\nc"},                   // the sequence is the interpreter's, BEL not text
        {"\x0b\x0c\n", "\n"},          // VT and FF move the cursor but are not logged
        {"\xb0\x7f\x01\t~ ", "\t~ "},  // high bytes, DEL and controls are drawn only
        {"\x10PLOT 10 20\r"
         "x",
         "x"},  // a graphics command never reaches the text
    };
    // All cases share one log without a restart, so the expected text accumulates and each case
    // must leave the terminal ready for plain text.
    std::string all;
    for (const auto& c : cases) {
        Feed(c.received);
        all += c.logged;
    }
    log.StopLog();
    EXPECT_FALSE(log.Logging());
    EXPECT_EQ(OnDisk(), all);
}

TEST_F(LogFixture, AfterACrTheWholeLineIsOnDisk) {
    StartLog(path);
    Feed("10 PRINT");
    Feed("\r");
    EXPECT_EQ(OnDisk(), "10 PRINT\r");
    // CR triggers the flush, not LF, so these three characters stay off the disk.
    Feed("\n20");
    EXPECT_EQ(OnDisk(), "10 PRINT\r") << "the rest waits in the buffer";
}

TEST_F(LogFixture, TheHotKeyAppendsAndTheMenuStartsAfresh) {
    StartLog(path);
    Feed("one\r");
    log.LogHotKey();
    EXPECT_FALSE(log.Logging());
    Feed("unlogged\r");
    log.LogHotKey();
    EXPECT_TRUE(log.Logging());
    Feed("two\r");
    log.StopLog();
    EXPECT_EQ(OnDisk(), "one\rtwo\r");

    // Choosing the same path again discards "one\rtwo\r" instead of adding to it.
    StartLog(path);
    Feed("three\r");
    log.StopLog();
    EXPECT_EQ(OnDisk(), "three\r");
    EXPECT_TRUE(posted.empty());
}

TEST_F(LogFixture, AWriteFailureStopsLoggingSilently) {
    // This Linux device opens normally but refuses every write with a disk-full error, so the
    // failure shows only at a flush.
    StartLog("/dev/full");
    ASSERT_TRUE(log.Logging());
    Feed("disk is full\r");  // the flush after the CR fails
    EXPECT_FALSE(log.Logging());
    // The screen has its own flag, which must drop together with the control's state.
    EXPECT_FALSE(term.screen.Logging);
    Feed("more\r");
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(dialogs.count, 0);
}

TEST_F(LogFixture, FilesThatCannotBeOpenedPostTheirCodes) {
    const std::string bad = "/nonexistent-folder/log.txt";
    StartLog(bad);
    EXPECT_FALSE(log.Logging());
    // The name from the failed start is kept, so the hot key tries to append to it and posts the
    // second code.
    log.LogHotKey();
    EXPECT_FALSE(log.Logging());
    EXPECT_EQ(posted, (std::vector<int32_t>{kMsgLogCreateFailed, kMsgLogAppendFailed}));
    const int32_t args[4] = {};
    EXPECT_EQ(DeferredMessageText(kMsgLogCreateFailed, "", args, log.SaveDialog1FileName),
              "\r      Could not create new Log File:      \r      " + bad + "      \r");

    ScriptedFileDialogs none;
    // Posts into the same vector, so a size still at 2 proves that this control added nothing.
    LogControl fresh{term.screen, none, [this](int32_t c) { posted.push_back(c); }};
    fresh.LogHotKey();  // no file chosen yet: nothing happens
    EXPECT_FALSE(fresh.Logging());
    EXPECT_EQ(posted.size(), 2u);
    fresh.StartLog();  // cancelled dialog
    EXPECT_FALSE(fresh.Logging());
    EXPECT_EQ(posted.size(), 2u);
}

}  // namespace
}  // namespace pelmora
