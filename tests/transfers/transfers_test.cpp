// The transfers as the program core drives them, on a fake clock: the waits of the XMODEM
// driver, the Timer3 start and end of transfers, the paste sources.
#include "transfers/transfers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>

#include "support/scratch_path.h"
#include "support/scripted_file_dialogs.h"
#include "support/terminal_fixture.h"
#include "transfers/text_file.h"

namespace pelmora {
namespace {

// Message pumping as the remote's side: each call may push bytes scheduled for the time it
// has come to, or run a handler (a key press, a reset) as the window would in between.
class ScriptedRemote final : public MessagePump {
  public:
    explicit ScriptedRemote(Clock& clock, RxRing& rx) : clock_(clock), rx_(rx) {}
    void ProcessMessages() override {
        // Events run in order of time, and those for the same time in the order they were added.
        // Each is copied and erased before it runs, because it may add events or pump messages
        // again; left in the map, it would run twice.
        while (!at_.empty() && at_.begin()->first <= clock_.NowMs()) {
            auto f = at_.begin()->second;
            at_.erase(at_.begin());
            f();
        }
        // Runs on each pump, after the due events, so a handler sees the bytes they have just
        // pushed.
        if (onPump) onPump();
    }
    void At(uint64_t t, std::function<void()> f) { at_.emplace(t, std::move(f)); }
    void BytesAt(uint64_t t, std::string bytes) {
        At(t, [this, bytes] {
            for (char c : bytes) rx_.Push(uint8_t(c));
        });
    }
    std::function<void()> onPump;

  private:
    Clock& clock_;
    RxRing& rx_;
    std::multimap<uint64_t, std::function<void()>> at_;
};

class RecordingTimer3 final : public Timer3Control {
  public:
    void SetTimer3(bool enabled, int interval) override {
        // Switch and interval become one string, such as "off 300", so a test can compare the
        // whole order of calls at once.
        calls.push_back(std::string(enabled ? "on " : "off ") + std::to_string(interval));
    }
    std::vector<std::string> calls;
};

class FixedClipboard final : public Clipboard {
  public:
    bool Text(std::string& latin1) override {
        latin1 = text;
        return has;
    }
    bool has = true;
    std::string text;
};

// The first 60 bytes of a 132-byte block: enough to start a block, never enough to finish it.
const std::string kHalf = XmodemBlock(1, "10 PRINT 1\r\n").substr(0, 60);

// Everything runs on one thread and a fake clock: the code under test sends into `sent`, and the
// remote answers through the ring when messages are pumped. Members are initialised in the order
// declared, so `transfers` must stay after the objects it is built from.
struct TransfersFixture : testing::Test, test::TerminalFixture {
    std::atomic<LinkStateValue> linkState{kConnected};
    std::atomic<int32_t> baud{9600}, echo{0};
    std::atomic<uint64_t> lastRx{0}, lastEsc{0};
    ScriptedRemote remote{clock, *rx};
    std::string sent;
    bool xmodemCancel = false;
    ScriptedFileDialogs files;
    FixedClipboard clipboard;
    RecordingTimer3 timer3;
    std::vector<int32_t> posted;
    Transfers transfers{{clock,
                         remote,
                         *rx,
                         {linkState, baud, lastRx, lastEsc, echo},
                         [this](std::string_view s) {
                             // Sending always succeeds here. The bytes pile up until a test clears
                             // them, so a comparison with `sent` also shows that nothing else went
                             // out.
                             sent.append(s);
                             return true;
                         },
                         term.screen,
                         term.pump,
                         xmodemCancel,
                         files,
                         dialogs,
                         &clipboard,
                         &timer3,
                         [this](int32_t code) { posted.push_back(code); }}};

    XmodemDriver& Driver() { return transfers.xmodem; }
    // The flags are named from the remote's side: for an upload the remote receives, so
    // XmodemRecvRequest is set. A second call with the other direction leaves both set.
    void Request(bool upload) {
        (upload ? term.pump.XmodemRecvRequest : term.pump.XmodemSendRequest) = true;
        term.pump.XmodemRequest = true;
    }
    void ExpectNoRequestLeft() {
        EXPECT_FALSE(term.pump.XmodemRequest);
        EXPECT_FALSE(term.pump.XmodemRecvRequest);
        EXPECT_FALSE(term.pump.XmodemSendRequest);
    }
};

TEST_F(TransfersFixture, ReadByteTimedWaitsForALateByteButNotPastItsTimeout) {
    // Starts at 7 so that the check below proves a failed read stores 0 and does not just leave
    // the variable alone.
    uint8_t b = 7;
    EXPECT_FALSE(Driver().ReadByteTimed(b, 0));
    EXPECT_EQ(b, 0);
    const uint64_t t = clock.NowMs();
    remote.BytesAt(t + 50, "A");
    EXPECT_TRUE(Driver().ReadByteTimed(b, 100));
    EXPECT_EQ(b, 'A');

    // Due 50 ms after the time-out of 100. The read fails, then moving the clock on by 100 passes
    // the 150 mark, and the byte must still be there for the next read.
    remote.BytesAt(clock.NowMs() + 150, "B");
    EXPECT_FALSE(Driver().ReadByteTimed(b, 100));
    clock.Advance(100);
    remote.ProcessMessages();
    EXPECT_TRUE(Driver().ReadByteTimed(b, 0));
    EXPECT_EQ(b, 'B');
}

TEST_F(TransfersFixture, WaitForByteDiscardsOthersAndLeavesALateByteInTheRing) {
    const uint64_t t = clock.NowMs();
    // The wait drops x and y, takes the 0x06 and stops there, so z is left for the next read.
    remote.BytesAt(t + 10, "xy\x06z");
    EXPECT_TRUE(Driver().WaitForByte(0x06, 3000));
    uint8_t b;
    EXPECT_TRUE(Driver().ReadByteTimed(b, 0));
    EXPECT_EQ(b, 'z');

    // Five milliseconds too late. The byte arrives only after the wait has given up, and the count
    // of 1 shows that it was kept.
    remote.BytesAt(clock.NowMs() + 3005, "\x06");
    EXPECT_FALSE(Driver().WaitForByte(0x06, 3000));
    clock.Advance(10);
    remote.ProcessMessages();
    EXPECT_EQ(rx->Count(), 1);
}

TEST_F(TransfersFixture, AnUploadNobodyAnswersTimesOutAndClearsItsRequest) {
    Request(true);
    transfers.Timer3Timer();
    EXPECT_EQ(sent, "\x18");
    EXPECT_EQ(RowTrimmed(1), "** timeout error **");
    ExpectNoRequestLeft();
    // Timer3 is off while the transfer runs, since the transfer pumps messages and a tick could
    // otherwise enter it again. It must be started again even after a time-out.
    EXPECT_EQ(timer3.calls, (std::vector<std::string>{"off 300", "on 300"}));
}

TEST_F(TransfersFixture, ACancelledUploadDialogEndsQuietlyAndClearsItsRequest) {
    remote.onPump = [this] {
        // Answers the CAN with one ACK. The added "|" makes the condition false on later pumps,
        // and it marks in `sent` where the answer came.
        if (sent == "\x18" && rx->Empty()) rx->Push(0x06), sent += "|";
    };
    Request(true);
    transfers.Timer3Timer();
    // No answer is scripted, which counts as a cancelled dialog. The title shows that the dialog
    // was opened, and the "|" at the end of `sent` that nothing followed the ACK.
    EXPECT_EQ(files.titles, (std::vector<std::string>{"XModem LOAD"}));
    EXPECT_EQ(sent, "\x18|") << "the command is not sent again";
    EXPECT_EQ(RowTrimmed(1), "");
    ExpectNoRequestLeft();
}

TEST_F(TransfersFixture, AnUnreadableUploadFileIsReportedAndSendsNothing) {
    remote.onPump = [this] {
        if (sent == "\x18") rx->Push(0x06), sent += "|";
    };
    files.answers = {"/nonexistent/prog.bas"};
    Request(true);
    transfers.Timer3Timer();
    EXPECT_EQ(dialogs.log, "\r      Exception reading from file /nonexistent/prog.bas      \r\n");
    EXPECT_EQ(sent, "\x18|");
    ExpectNoRequestLeft();
}

TEST_F(TransfersFixture, AResetDuringATransferEndsItAndNoRequestStaysSet) {
    Request(true);
    // With both flags set, clearing only the upload's would let the download start after the reset
    // and send a NAK, which the check of `sent` would show.
    Request(false);  // both announced: the download would follow the upload
    // The transfers' part of the full reset, with the terminal's, as the program runs them.
    remote.At(clock.NowMs() + 500, [this] {
        transfers.OnResetScreen();
        term.Reset(ResetKind::Full);
    });
    const uint64_t start = clock.NowMs();
    transfers.Timer3Timer();
    EXPECT_LT(clock.NowMs() - start, 1000u) << "ended at the reset, not at the time-out";
    EXPECT_EQ(sent, "\x18") << "no download was started";
    ExpectNoRequestLeft();
}

// A stand-in receiver for uploads: answers the CAN and the command, and each block or EOT it
// is sent with ACK, or as the test says.
struct UploadRemote {
    UploadRemote(std::string& s, RxRing& r) : sent(s), rx(r) {}
    std::string& sent;
    RxRing& rx;
    std::vector<std::string> got;  // B<n> and E, in order
    // Gets the number of blocks taken so far, counting this one, so 1 means the first. It may
    // return several bytes, or an empty string for silence.
    std::function<std::string(size_t)> answerBlock = [](size_t) { return "\x06"; };
    void Take() {
        // `sent` is emptied at each step, so each state matches once. The ACK lets the driver go
        // on to its command, and the NAK after the command asks for the first block.
        if (sent == "\x18") rx.Push(0x06), sent.clear();
        if (sent == "XMODEM RECEIVE\r") rx.Push(0x15), sent.clear();
        // A block is SOH, the number, its complement, 128 data bytes and a checksum: 132 bytes.
        // Only those are erased, so anything sent behind them is kept.
        if (sent.size() >= 132 && sent[0] == 0x01) {
            got.push_back("B" + std::to_string(uint8_t(sent[1])));
            sent.erase(0, 132);
            for (char c : answerBlock(got.size())) rx.Push(uint8_t(c));
        }
        if (sent == "\x04") got.push_back("E"), sent.clear(), rx.Push(0x06);
    }
};

TEST_F(TransfersFixture, AnAnswerWaitingBeforeABlockIsSentIsDroppedNotTakenForItsAnswer) {
    const std::string path = test::ScratchPath("pelmora_upload3.bas");
    // 300 bytes fill two blocks and part of a third, so B1, B2, B3 and E are expected.
    ASSERT_TRUE(WriteWholeFile(path, std::string(300, 'p')));
    files.answers = {path};
    UploadRemote board(sent, *rx);
    // Block 1's ACK comes with a NAK the receiver sent in a silence just before: both wait in
    // the ring when the driver reads.
    board.answerBlock = [](size_t n) { return n == 1 ? std::string("\x06\x15") : "\x06"; };
    remote.onPump = [&] { board.Take(); };
    Request(true);
    transfers.Timer3Timer();
    // If the waiting NAK were taken for block 2's answer, block 2 would be sent again and B2 would
    // appear twice.
    EXPECT_EQ(board.got, (std::vector<std::string>{"B1", "B2", "B3", "E"}));
    EXPECT_EQ(RowTrimmed(1), "  wait...");
    EXPECT_FALSE(term.pump.DroppingLeftovers());
}

TEST_F(TransfersFixture, AMenuOrBoxOpenedDuringATransferDoesNotStallIt) {
    const std::string path = test::ScratchPath("pelmora_upload_menu.bas");
    // 1000 bytes make seven full blocks and one of 104 bytes, so with the EOT nine entries are
    // expected.
    ASSERT_TRUE(WriteWholeFile(path, std::string(1000, 'm')));
    files.answers = {path};
    UploadRemote board(sent, *rx);
    size_t gotInsideMenu = 0;
    bool menuOpened = false;
    remote.onPump = [&] {
        board.Take();
        // After block 2 the user opens the popup menu: its own loop runs the window's timers
        // for five seconds, the receiver answering as ever.
        if (board.got.size() != 2 || menuOpened) return;
        // Set before the loop, because ProcessMessages inside it calls this handler again;
        // otherwise each call would open another menu while the count is still 2.
        menuOpened = true;
        for (int t = 0; t < 5000; t += 15) {
            clock.Advance(15);
            remote.ProcessMessages();
            // The driver's own wait is stuck inside this pump, so only Service can take the
            // answers and send the next block.
            transfers.xmodem.Service();  // Timer1
        }
        gotInsideMenu = board.got.size();
    };
    Request(true);
    transfers.Timer3Timer();
    EXPECT_EQ(gotInsideMenu, 9u) << "all eight blocks and the EOT went while the menu was open";
    EXPECT_EQ(board.got.back(), "E");
    EXPECT_EQ(RowTrimmed(1), "  wait...");
}

TEST_F(TransfersFixture, AResetDuringADownloadTellsTheSenderAndDropsItsLeftovers) {
    remote.onPump = [this] {
        // The half block is pushed before the marker is added, as both lines test the same text.
        // It goes out once, and the download is then left waiting inside the block.
        if (sent == "\x15") rx->PushBlock(reinterpret_cast<const uint8_t*>(kHalf.data()), 60);
        if (sent == "\x15") sent += "|";
    };
    Request(false);
    remote.At(clock.NowMs() + 20, [this] { transfers.OnResetScreen(); });
    transfers.Timer3Timer();
    // The NAK that started the download, the marker, then CAN CAN from the reset. A second NAK
    // here would mean that the driver had asked again.
    EXPECT_EQ(sent, "\x15|\x18\x18");
    ExpectNoRequestLeft();
    EXPECT_EQ(RowTrimmed(1), "") << "no time-out text after a reset";
    // The sender's next bytes are dropped until the line is quiet for a second.
    for (char c : XmodemBlock(1, "resent")) rx->Push(uint8_t(c));
    clock.Advance(15);
    term.pump.LastIdleTime = clock.NowMs();
    term.pump.Tick();
    // The ring is empty and the row still blank, so the block was taken out without being printed.
    EXPECT_TRUE(rx->Empty());
    EXPECT_EQ(RowTrimmed(1), "");
    // Nothing arrives during this second, so the next tick ends the dropping and "OK" reaches the
    // screen. Without that end, the terminal would stay mute.
    clock.Advance(1000);
    term.pump.LastIdleTime = clock.NowMs();
    term.pump.Tick();
    EXPECT_FALSE(term.pump.DroppingLeftovers());
    Receive("OK");
    EXPECT_EQ(RowTrimmed(1), "OK");
}

TEST_F(TransfersFixture, ACompleteDownloadIsSavedOrDroppedAsTheDialogSays) {
    const std::string path = test::ScratchPath("pelmora_download.bas");
    const std::string block = XmodemBlock(1, "10 PRINT 1\r\n");
    struct {
        std::string answer;
        std::string file;
        std::string message;
    } cases[] = {
        {path, "10 PRINT 1\r\n", ""},
        {"", "", ""},  // cancelled: the data are dropped silently
        {"/dev/full", "", "\r      Exception writing to file /dev/full      \r\n"},
    };
    for (const auto& c : cases) {
        // Without this the cancelled case would read the file saved by the case before it.
        std::remove(path.c_str());
        dialogs.log.clear();
        sent.clear();
        remote.onPump = [&] {
            if (sent == "\x15")
                rx->PushBlock(reinterpret_cast<const uint8_t*>(block.data()), 132), sent += "|";
            // The EOT is repeated when it is answered with NAK.
            if (sent == "\x15|\x06" || sent == "\x15|\x06|\x15") rx->Push(0x04), sent += "|";
        };
        files.answers = {c.answer};
        Request(false);
        transfers.Timer3Timer();
        // In order: NAK, answered with the block; ACK, answered with EOT; NAK, answered with a
        // second EOT; ACK. A single stray EOT therefore does not end a download.
        EXPECT_EQ(sent, "\x15|\x06|\x15|\x06");
        std::string saved;
        ReadTextLines(path, saved);
        EXPECT_EQ(saved, c.file);
        EXPECT_EQ(dialogs.log, c.message);
        ExpectNoRequestLeft();
    }
    EXPECT_EQ(files.titles.back(), "XModem SAVE");
}

TEST_F(TransfersFixture, CtrlCDuringAnUploadSendsCanAfterTheBlockInFlight) {
    const std::string path = test::ScratchPath("pelmora_upload.bas");
    std::string text;
    // Ten lines of 14 bytes and ten of 15 make 290 bytes, or three blocks, so a cancel at the
    // second leaves one unsent.
    for (int i = 0; i < 20; ++i) text += "10 PRINT \"" + std::to_string(i) + "\"\r\n";
    ASSERT_TRUE(WriteWholeFile(path, text));
    files.answers = {path};
    size_t blocks = 0;
    remote.onPump = [&] {
        if (sent == "\x18") rx->Push(0x06), sent.clear();
        if (sent == "XMODEM RECEIVE\r") rx->Push(0x15), sent.clear();
        if (sent.size() == 132) {
            ++blocks;
            // Set before the block's ACK is pushed, so the driver still gets its answer and sends
            // CAN CAN in place of block 3.
            if (blocks == 2) xmodemCancel = true;  // the key handler runs while we wait
            sent.clear();
            rx->Push(0x06);
        }
    };
    // If this were not cleared, the upload would stop before its first block and `blocks` would be
    // 0.
    xmodemCancel = true;  // a stale Ctrl+C is cleared when the transfer starts
    Request(true);
    transfers.Timer3Timer();
    EXPECT_EQ(blocks, 2u);
    EXPECT_EQ(sent, "\x18\x18");
    EXPECT_EQ(RowTrimmed(1), "  wait...");
    ExpectNoRequestLeft();
}

TEST_F(TransfersFixture, PasteFromClipboardOrFileAndTheTimerFollowsThePaste) {
    clipboard.text = "\xe9t\xe9\n";  // Latin-1 from the window's clipboard
    transfers.StartPaste(PasteSource::Clipboard);
    // Characters are cut to seven bits: 0xE9 becomes 0x69, which is "i". The LF becomes CR.
    EXPECT_EQ(transfers.paste.PasteBuffer, "iti\r");
    transfers.Timer3Timer();
    EXPECT_EQ(timer3.calls, (std::vector<std::string>{"on 15"}));
    // One tick sends one character, and the timer goes to 15 for as long as the paste runs.
    EXPECT_EQ(sent, "i");

    transfers.StartPaste(PasteSource::TextFile);  // a paste runs: no dialog
    EXPECT_TRUE(files.titles.empty());
    transfers.CancelPaste();
    transfers.Timer3Timer();
    // The slow interval returns on the first tick after the cancel, not in CancelPaste itself.
    EXPECT_EQ(timer3.calls.back(), "on 300");

    const std::string path = test::ScratchPath("pelmora_paste.bas");
    ASSERT_TRUE(WriteWholeFile(path, "10 A\n20 B"));
    files.answers = {path};
    transfers.StartPaste(PasteSource::TextFile);
    EXPECT_EQ(files.titles, (std::vector<std::string>{"Open Existing File"}));
    // Each LF becomes CR, and the last line gets one too although the file has no line end there.
    EXPECT_EQ(transfers.paste.PasteBuffer, "10 A\r20 B\r");

    // The running paste must end first, or Pasting() would be true whatever the clipboard gives.
    transfers.CancelPaste();
    clipboard.has = false;
    transfers.StartPaste(PasteSource::Clipboard);
    EXPECT_FALSE(transfers.Pasting());
}

}  // namespace
}  // namespace pelmora
