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
        while (!at_.empty() && at_.begin()->first <= clock_.NowMs()) {
            auto f = at_.begin()->second;
            at_.erase(at_.begin());
            f();
        }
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
    uint8_t b = 7;
    EXPECT_FALSE(Driver().ReadByteTimed(b, 0));
    EXPECT_EQ(b, 0);
    const uint64_t t = clock.NowMs();
    remote.BytesAt(t + 50, "A");
    EXPECT_TRUE(Driver().ReadByteTimed(b, 100));
    EXPECT_EQ(b, 'A');

    remote.BytesAt(clock.NowMs() + 150, "B");
    EXPECT_FALSE(Driver().ReadByteTimed(b, 100));
    clock.Advance(100);
    remote.ProcessMessages();
    EXPECT_TRUE(Driver().ReadByteTimed(b, 0));
    EXPECT_EQ(b, 'B');
}

TEST_F(TransfersFixture, WaitForByteDiscardsOthersAndLeavesALateByteInTheRing) {
    const uint64_t t = clock.NowMs();
    remote.BytesAt(t + 10, "xy\x06z");
    EXPECT_TRUE(Driver().WaitForByte(0x06, 3000));
    uint8_t b;
    EXPECT_TRUE(Driver().ReadByteTimed(b, 0));
    EXPECT_EQ(b, 'z');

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
    EXPECT_EQ(timer3.calls, (std::vector<std::string>{"off 300", "on 300"}));
}

TEST_F(TransfersFixture, ACancelledUploadDialogEndsQuietlyAndClearsItsRequest) {
    remote.onPump = [this] {
        if (sent == "\x18" && rx->Empty()) rx->Push(0x06), sent += "|";
    };
    Request(true);
    transfers.Timer3Timer();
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
    for (int i = 0; i < 20; ++i) text += "10 PRINT \"" + std::to_string(i) + "\"\r\n";
    ASSERT_TRUE(WriteWholeFile(path, text));
    files.answers = {path};
    size_t blocks = 0;
    remote.onPump = [&] {
        if (sent == "\x18") rx->Push(0x06), sent.clear();
        if (sent == "XMODEM RECEIVE\r") rx->Push(0x15), sent.clear();
        if (sent.size() == 132) {
            ++blocks;
            if (blocks == 2) xmodemCancel = true;  // the key handler runs while we wait
            sent.clear();
            rx->Push(0x06);
        }
    };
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
    transfers.MenuItem4A1and2Click(PasteSource::Clipboard);
    EXPECT_EQ(transfers.paste.PasteBuffer, "iti\r");
    transfers.Timer3Timer();
    EXPECT_EQ(timer3.calls, (std::vector<std::string>{"on 15"}));
    EXPECT_EQ(sent, "i");

    transfers.MenuItem4A1and2Click(PasteSource::TextFile);  // a paste runs: no dialog
    EXPECT_TRUE(files.titles.empty());
    transfers.MenuItem4BClick();
    transfers.Timer3Timer();
    EXPECT_EQ(timer3.calls.back(), "on 300");

    const std::string path = test::ScratchPath("pelmora_paste.bas");
    ASSERT_TRUE(WriteWholeFile(path, "10 A\n20 B"));
    files.answers = {path};
    transfers.MenuItem4A1and2Click(PasteSource::TextFile);
    EXPECT_EQ(files.titles, (std::vector<std::string>{"Open Existing File"}));
    EXPECT_EQ(transfers.paste.PasteBuffer, "10 A\r20 B\r");

    transfers.MenuItem4BClick();
    clipboard.has = false;
    transfers.MenuItem4A1and2Click(PasteSource::Clipboard);
    EXPECT_FALSE(transfers.Pasting());
}

}  // namespace
}  // namespace pelmora
