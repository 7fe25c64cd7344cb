// The transfers inside the program: the menu's paste and log items, Timer3 following a paste,
// keys and answers kept out of a paste, and an announced upload that ends and frees the screen.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/program.h"
#include "support/fake_clock.h"
#include "support/program_fakes.h"
#include "support/program_rig.h"
#include "support/recording_dialogs.h"
#include "support/scratch_path.h"
#include "support/scripted_file_dialogs.h"

namespace pelmora {
namespace {

// Runs a whole Program on the shared rig and checks how a paste, a log file and an XMODEM transfer
// interact with keys, received bytes and shutdown. Clipboard text and scripted dialog answers go
// in; results are read from the transmit queue, the screen rows, the recorded Timer3 calls and the
// log file. Time stands still unless a test advances the fake clock or the code under test does. A
// paste or transfer moves on through TransferTick, while Tick lets the pump handle received bytes,
// so the tests call both by hand.
class TextClipboard final : public Clipboard {
  public:
    bool Text(std::string& latin1) override {
        latin1 = text;
        return true;
    }
    std::string text;
};

// The shared program rig with file dialogs and a clipboard.
struct ProgramTransfers : ::testing::Test, test::ProgramRig {
    // The reference is declared after files and clipboard, so both are constructed before Built()
    // hands their addresses to the rig. Moving it above them would let Make() run with
    // unconstructed members.
    ProgramTransfers() : program(Built()) {
        program.StartUp();
        program.Activate();
    }
    Program& Built() {
        withFiles = &files;
        withClipboard = &clipboard;
        configFilePath.clear();
        return Make();
    }
    void Connect() { program.Link.LinkState.store(kConnected); }
    // What went into the transmit queue since the last call; no serial thread takes it.
    std::string Queued() { return Sent(); }
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    std::string Row(int r) const {
        std::string s(program.Term.screen.TextRow(r));
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }

    ScriptedFileDialogs files;
    TextClipboard clipboard;
    Program& program;
};

TEST_F(ProgramTransfers, ThePasteItemsFollowTheLinkAndThePaste) {
    EXPECT_TRUE(program.PasteOffered());
    // A paste needs a link: the menu item is offered while offline, but its sources stay disabled
    // until Connect().
    EXPECT_FALSE(program.PasteSourcesEnabled());
    Connect();
    EXPECT_TRUE(program.PasteSourcesEnabled());
    clipboard.text = "10 PRINT\r\n20 END\r\n";
    program.StartPaste(PasteSource::Clipboard);
    EXPECT_FALSE(program.PasteOffered()) << "only CANCEL paste while one runs";
    program.CancelPaste();
    EXPECT_TRUE(program.PasteOffered());
}

TEST_F(ProgramTransfers, WhilePastingKeysAndAnswersAreSilentAndTheStatusCountsDown) {
    Connect();
    clipboard.text = "ab\r\n";
    program.StartPaste(PasteSource::Clipboard);
    program.TransferTick();
    EXPECT_EQ(view.timer3, (std::vector<std::string>{"on 15"}));
    EXPECT_EQ(Queued(), "a");

    char key = 'x';
    program.KeyPress(key);
    program.Link.Rx().Push(0x05);  // ENQ
    Tick();
    EXPECT_EQ(Queued(), "") << "no key and no ENQ answer during a paste";
    // After the "a", two bytes are left: b and CR. The LF of the pair is not sent, as the "b\r"
    // below shows.
    EXPECT_EQ(program.Status.View.Label[7].Caption.value, "[000002]");
    EXPECT_TRUE(program.Status.View.Label[7].Visible.value);

    while (!program.PasteOffered()) {
        clock.Advance(15);
        program.TransferTick();
    }
    EXPECT_EQ(Queued(), "b\r");
    // With the paste over, one more tick is needed to bring Timer3 back from 15 to 300 ms.
    program.TransferTick();
    EXPECT_EQ(view.timer3.back(), "on 300");
    program.KeyPress(key);
    program.Link.Rx().Push(0x05);
    Tick();
    // Exactly one x and one ACK (0x06): the key and the ENQ that came during the paste were
    // dropped, not held back for later.
    EXPECT_EQ(Queued(), "x\x06");
}

TEST_F(ProgramTransfers, TheFullResetClosesTheLogEmptiesBothRingsAndEndsAPaste) {
    Connect();
    const std::string path = test::ScratchPath("pelmora_reset_log.txt");
    files.answers = {path};
    program.StartLog();
    ASSERT_TRUE(program.Term.screen.Logging);
    for (char c : std::string("before\r\n")) program.Link.Rx().Push(uint8_t(c));
    Tick();
    clipboard.text = "a long line of text\r\n";
    program.StartPaste(PasteSource::Clipboard);
    program.TransferTick();
    ASSERT_FALSE(program.PasteOffered());
    // No Tick() follows, so these bytes are still in the receive ring at the reset, just as the q
    // and the first pasted letter wait in the transmit ring.
    for (char c : std::string("unread")) program.Link.Rx().Push(uint8_t(c));
    program.Link.Tx().Push('q');

    program.ClearOrReset(ClearReset::ResetTerminal);
    EXPECT_TRUE(program.PasteOffered());
    EXPECT_FALSE(program.Term.screen.Logging);
    EXPECT_EQ(program.Link.Rx().Count(), 0);
    EXPECT_EQ(Queued(), "");
    for (char c : std::string("after\r\n")) program.Link.Rx().Push(uint8_t(c));
    Tick();
    // Row 1 shows that the screen was cleared too, and that the unread bytes are gone; otherwise
    // they would stand before this text.
    EXPECT_EQ(Row(1), "after");
    std::ifstream in(path, std::ios::binary);
    const std::string logged{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(logged, "before\r\n");  // closed by the reset, nothing after it
    std::remove(path.c_str());
}

TEST_F(ProgramTransfers, AnAnnouncedUploadThatTimesOutFreesTheScreenAndTheKeys) {
    Connect();
    uint16_t f11 = kVkF11;
    program.KeyUp(f11, 0);
    // Throws away whatever the F11 key-up queued, so that the checks below see the transfer's
    // bytes alone.
    Queued();
    program.Link.Rx().PushBlock(reinterpret_cast<const uint8_t*>("XMODEM RECEIVE\r\nlater"), 21);
    Tick();
    ASSERT_TRUE(program.Term.pump.XmodemRecvRequest);
    char key = 'k';
    program.KeyPress(key);
    EXPECT_EQ(Queued(), "") << "keys stay out of a transfer";

    program.TransferTick();  // CAN, then three seconds without an ACK
    EXPECT_EQ(Queued(), "\x18");
    // One TransferTick call runs the transfer to its end. The "later" that followed the
    // announcement does not show up in this row.
    EXPECT_EQ(Row(2), "** timeout error **");
    EXPECT_FALSE(program.Term.pump.XmodemRequest || program.Term.pump.XmodemRecvRequest ||
                 program.Term.pump.XmodemSendRequest);
    // Timer3 is stopped for the length of the transfer and started again afterwards, so a blocking
    // transfer is not entered a second time by its own timer.
    EXPECT_EQ(view.timer3, (std::vector<std::string>{"off 300", "on 300"}));

    program.Link.Rx().PushBlock(reinterpret_cast<const uint8_t*>(" ok"), 3);
    Tick();
    EXPECT_EQ(Row(2), "** timeout error ** ok") << "the pump shows received text again";
    program.KeyPress(key);
    EXPECT_EQ(Queued(), "k");
}

TEST_F(ProgramTransfers, TheLogItemsAndTheCreateFailureMessageNameTheFile) {
    EXPECT_TRUE(program.LogOffered());
    files.answers = {"/nonexistent-dir/session.txt"};
    program.StartLog();
    // A failed create leaves no log open, so the start item stays on offer. The message waits
    // until ShowDeferredMessage() shows it.
    EXPECT_TRUE(program.LogOffered());
    EXPECT_EQ(program.ShowDeferredMessage(), kMsgLogCreateFailed);
    EXPECT_NE(dialogs.log.find("Could not create new Log File:      \r      "
                               "/nonexistent-dir/session.txt"),
              std::string::npos)
        << dialogs.log;

    const std::string path = test::ScratchPath("pelmora_program_log.txt");
    files.answers = {path};
    program.StartLog();
    EXPECT_FALSE(program.LogOffered());
    EXPECT_TRUE(program.Term.screen.Logging);
    // Shutting down has to close an open log; the file is removed after that.
    program.ShutDown();
    EXPECT_FALSE(program.Term.screen.Logging);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace pelmora
