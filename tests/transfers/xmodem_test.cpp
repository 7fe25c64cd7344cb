/*
 * Drives an XMODEM upload engine and a download engine by hand, passing in one byte or one moment
 * at a time and reading from an output struct what they would send, show and discard. That struct
 * gathers over several calls until Clear(), so a check covers everything since the last clear.
 * Time moves only where a test moves it, which lets both sides of a time limit be probed to the
 * millisecond. The fixture tests play short exchanges, while the two tables play whole
 * conversations and compare all the traffic that follows the set-up.
 */
#include "transfers/xmodem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora {
namespace {

using namespace xmodem;

// One-byte strings rather than characters, so expected traffic can be written as a sum such as
// kNakS + kAckS and compared directly with what was sent.
const std::string kCanS(1, char(CAN)), kAckS(1, char(ACK)), kNakS(1, char(NAK)),
    kEotS(1, char(EOT));
// Blanks that wipe the progress text from the row; the carriage return makes whatever follows
// start at the left of that same row.
const std::string kBlank = "                \r";

// The pattern repeats after 23 characters, which does not divide 128, so neighbouring blocks
// differ: from 'a', block 1 starts with 'a' and block 2 with 'n' (128 % 23 = 13). A block sent or
// saved in the wrong place therefore shows up in a comparison.
std::string Data(size_t n, char base = 'a') {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += char(base + i % 23);
    return s;
}

// ---- upload ----

struct UploadFixture : testing::Test {
    XmodemUpload up;
    XmodemOutput out;
    // Milliseconds. The upload's Feed leaves this alone, so answers arrive at the same instant
    // unless a test adds to it.
    uint64_t now = 1000;

    // Through the CAN and its ACK, the file, and the remote's NAK: the first block is out.
    void Begin(const std::string& text) {
        up.Start(now, out);
        EXPECT_TRUE(out.discardInput);
        EXPECT_EQ(out.send, kCanS);
        out.Clear();
        Feed(ACK);
        // A failed ASSERT returns from Begin only; the calling test still runs on after it.
        ASSERT_EQ(up.phase(), XmodemUpload::Phase::NeedFile);
        EXPECT_EQ(up.Deadline(), 0u) << "the user may take any time to choose";
        // From here the engine waits for the remote's NAK. Begin does not feed it, so a test that
        // wants block 1 sends the NAK itself.
        up.FileChosen(true, text, now, out);
        EXPECT_TRUE(out.discardInput);
        EXPECT_EQ(out.send, "XMODEM RECEIVE\r");
        out.Clear();
    }
    void Feed(uint8_t b) { up.Feed(b, now, out); }
};

TEST_F(UploadFixture, ThreeHundredBytesGoInThreeNumberedBlocksWithACountdown) {
    std::string text = Data(299) + "\r\n";  // normalises to 300 bytes
    Begin(text);
    // 299 characters and one CR make 300 bytes, and 84 NULs fill them up to 384, three whole
    // blocks.
    std::string normal = Data(299) + "\r" + std::string(84, '\0');
    // The countdown still includes the block being sent: 384 as block 1 goes out, 128 as block 3
    // does.
    const char* counters[] = {"  384 \r", "  256 \r", "  128 \r"};
    for (int n = 1; n <= 3; ++n) {
        // The receiver's NAK asks for the first block; after that, the ACK of one block brings the
        // next.
        Feed(n == 1 ? NAK : ACK);
        EXPECT_EQ(out.screen, counters[n - 1]);
        EXPECT_EQ(out.send, XmodemBlock(uint8_t(n), normal.substr((n - 1) * 128, 128)));
        // The header carries the number and its complement, which add up to 255: block 3 has 3 and
        // 252.
        EXPECT_EQ(uint8_t(out.send[1]), n);
        EXPECT_EQ(uint8_t(out.send[2]), 255 - n);
        out.Clear();
    }
    Feed(ACK);
    EXPECT_EQ(out.screen, "  wait...\r");
    EXPECT_EQ(out.send, kEotS);
    EXPECT_FALSE(up.Finished()) << "only the EOT's ACK ends the upload well";
    Feed(ACK);
    EXPECT_EQ(up.Result(), XmodemResult::Done);
}

TEST(XmodemBlock, ChecksumIsTheSumOfTheDataAndOfTheFirst131Bytes) {
    // Bytes of 0xff show whether the sum treats data as unsigned, and they overflow one byte many
    // times: 100 * 255 plus 426 for "tail" is 25926, whose low byte is 70.
    std::string data = std::string(100, '\xff') + "tail";
    std::string b = XmodemBlock(7, data);
    ASSERT_EQ(b.size(), 132u);
    unsigned dataSum = 0, allSum = 0;
    for (size_t i = 3; i < 131; ++i) dataSum += uint8_t(b[i]);
    // The three header bytes add nothing modulo 256, since 1 + 7 + 248 = 256, so a receiver may
    // sum the data alone or everything before the checksum.
    for (size_t i = 0; i < 131; ++i) allSum += uint8_t(b[i]);
    EXPECT_EQ(uint8_t(b[131]), uint8_t(dataSum));
    EXPECT_EQ(uint8_t(b[131]), uint8_t(allSum));
    EXPECT_EQ(b.substr(3, 104), data);
    // Data shorter than 128 bytes is filled with NULs: 104 bytes end at offset 107, and 24 more
    // reach the checksum at 131.
    EXPECT_EQ(b.substr(107, 24), std::string(24, '\0'));
}

TEST_F(UploadFixture, The256thBlockIsNumberedZero) {
    // One byte short of 257 full blocks, so 257 blocks go out and the one-byte number passes 255,
    // comes to 0 and then to 1 again.
    Begin(std::string(257 * 128 - 1, 'q'));
    Feed(NAK);
    // The NAK above brought block 1, so the first ACK brings block 2.
    for (int n = 2; n <= 257; ++n) {
        out.Clear();
        Feed(ACK);
        ASSERT_EQ(out.send.size(), kBlock);
        ASSERT_EQ(uint8_t(out.send[1]), uint8_t(n)) << n;
    }
    EXPECT_EQ(uint8_t(out.send[1]), 1);  // block 257
    // The count reaches zero when the last block is sent, before its ACK.
    EXPECT_EQ(up.BytesLeft(), 0u);
}

TEST_F(UploadFixture, ANakResendsTheSameBlockTenTimesThenGivesUp) {
    Begin("10 PRINT\r");
    Feed(NAK);
    // A copy, because the Clear() in the loop empties the original.
    const std::string block = out.send;
    // The first sending is not counted as a retry: kMaxRetries resends are allowed, and only the
    // NAK after them ends the upload.
    for (int i = 0; i < kMaxRetries; ++i) {
        out.Clear();
        // Moving the clock makes a renewed deadline differ from the one set for the previous copy.
        now += 100;
        Feed(NAK);
        ASSERT_EQ(out.send, block) << "resend " << i;
        EXPECT_EQ(up.Deadline(), now + kAnswerMs) << "each resend waits afresh";
    }
    out.Clear();
    Feed(NAK);
    EXPECT_EQ(out.send, kCanS + kCanS);
    EXPECT_TRUE(out.dropLeftovers);
    EXPECT_EQ(out.screen, kBlank + "** timeout error **");
    EXPECT_EQ(up.Result(), XmodemResult::TimedOut);
}

TEST_F(UploadFixture, AResentBlockThatIsAcknowledgedGoesOnOnceItsOtherAnswersHavePassed) {
    Begin(Data(200));
    Feed(NAK);
    out.Clear();
    // Block 1 is now out twice, so two answers may come back. If both were counted, the second
    // would be taken as the answer to block 2.
    Feed(NAK);
    EXPECT_EQ(uint8_t(out.send[1]), 1);
    EXPECT_TRUE(out.discardInput) << "a resend empties the ring first";
    out.Clear();
    Feed('x');  // noise is ignored
    EXPECT_EQ(out.send, "");
    Feed(ACK);
    EXPECT_EQ(out.send, "") << "the first copy's answer may still be on its way";
    // The ACK started the settling time. At exactly kSettleMs the engine still holds back; block 2
    // goes one millisecond later.
    up.Tick(now + kSettleMs, out);
    EXPECT_EQ(out.send, "");
    up.Tick(now + kSettleMs + 1, out);
    EXPECT_EQ(uint8_t(out.send[1]), 2);
}

TEST_F(UploadFixture, AnswersKeepingUpAfterAResentBlockHoldTheNextBlockBackAtMostThreeSeconds) {
    Begin(Data(200));
    Feed(NAK);
    // This NAK causes the resend, and without a resend there would be no settling time to test.
    Feed(NAK);
    Feed(ACK);  // the resent block is through
    out.Clear();
    // A receiver with a short wait of its own goes on asking, each time within the settling
    // time: the next block still goes out.
    const uint64_t acked = now;
    // The bound on the time ends the loop even if the block is never released.
    while (out.send.empty() && now < acked + 10 * kAnswerMs) {
        // Each step is 100 ms short of the settling time, so every NAK lands inside it and quiet
        // alone would never release the block.
        now += kSettleMs - 100;
        up.Tick(now, out);
        if (out.send.empty()) Feed(NAK);
    }
    ASSERT_GE(out.send.size(), 2u);
    EXPECT_EQ(uint8_t(out.send[1]), 2);
    // The hold itself lasts at most kAnswerMs; the extra kSettleMs allows for the engine being
    // ticked only once per step.
    EXPECT_LE(now, acked + kAnswerMs + kSettleMs);
}

TEST_F(UploadFixture, AMissingAckEndsWithTheTimeoutAfterMoreThanThreeSeconds) {
    Begin("10 PRINT\r");
    Feed(NAK);
    out.Clear();
    // The limit itself is still in time. The look ahead is passed as an argument and leaves the
    // test's clock where it was.
    up.Tick(now + kAnswerMs, out);
    EXPECT_FALSE(up.Finished());
    up.Tick(now + kAnswerMs + 1, out);
    EXPECT_EQ(out.screen, kBlank + "** timeout error **");
    EXPECT_EQ(up.Result(), XmodemResult::TimedOut);
}

TEST_F(UploadFixture, NoAckToTheCanTimesOutAndACancelledDialogEndsQuietly) {
    up.Start(now, out);
    out.Clear();
    up.Tick(now + 3001, out);
    EXPECT_EQ(up.Result(), XmodemResult::TimedOut);
    EXPECT_EQ(out.screen, kBlank + "** timeout error **");

    // The dialog is first cancelled, although valid text is passed along, then answered with a
    // file holding only line ends and a BEL. Neither leaves anything to send, so the remote never
    // gets the XMODEM RECEIVE command.
    for (bool chosen : {false, true}) {
        out.Clear();
        // The same engine is started again after it has finished, so Start must clear the earlier
        // result.
        up.Start(now, out);
        Feed(ACK);
        out.Clear();
        up.FileChosen(chosen, chosen ? "\r\n\x07\r\n" : "10 A\r\n", now, out);
        EXPECT_EQ(up.Result(), XmodemResult::Quiet);
        EXPECT_EQ(out.send, "");
        EXPECT_EQ(out.screen, "");
    }
}

TEST_F(UploadFixture, CtrlCStopsAfterTheBlockInFlightAndSendsCan) {
    Begin(Data(500));
    Feed(NAK);
    // Cancel() is given no output to write to; the request takes effect when the block in flight
    // is answered.
    up.Cancel();
    out.Clear();
    Feed(ACK);
    EXPECT_EQ(out.screen, "  wait...\r");
    EXPECT_EQ(out.send, kCanS + kCanS);
    EXPECT_TRUE(out.dropLeftovers);
    EXPECT_EQ(up.Result(), XmodemResult::Cancelled);
}

// ---- download ----

struct DownloadFixture : testing::Test {
    XmodemDownload down;
    XmodemOutput out;
    uint64_t now = 1000;

    // Starting a download sends the NAK that asks for block 1. It is cleared here, so the tests
    // see only the answers to what they feed.
    void SetUp() override {
        down.Start(now, out);
        EXPECT_EQ(out.send, kNakS);
        EXPECT_TRUE(out.discardInput);
        out.Clear();
    }
    void Feed(const std::string& bytes, uint64_t gap = 1) {
        for (char c : bytes) {
            // The clock moves before each byte, so afterwards it holds the arrival time of the
            // last one. The default of 1 ms stays well within the gap allowed inside a block.
            now += gap;
            down.Feed(uint8_t(c), now, out);
        }
    }
};

TEST_F(DownloadFixture, TwoBlocksAreSavedWithoutTrailingNulsAndEndingInCrLf) {
    const std::string first = Data(128), second = "END" + std::string(125, '\0');
    Feed(XmodemBlock(1, first));
    EXPECT_EQ(out.send, kAckS);
    EXPECT_EQ(out.screen, "  128\r");
    out.Clear();
    Feed(XmodemBlock(2, second));
    EXPECT_EQ(out.screen, "  256\r");
    out.Clear();
    // The first EOT is questioned with a NAK and only the second is acknowledged, because a single
    // one could be line noise.
    Feed(kEotS + kEotS);
    EXPECT_EQ(out.send, kNakS + kAckS);
    EXPECT_EQ(out.screen, kBlank);
    EXPECT_EQ(down.Result(), XmodemResult::Done);
    // Trailing NULs go first, then CR LF is added: 128 + 3 + 2 = 133 bytes.
    EXPECT_EQ(down.FileText(), first + "END\r\n");
}

TEST_F(DownloadFixture, ATextAlreadyEndingInCrLfGetsNoSecond) {
    // The block pads these 6 bytes with NULs, so the CR LF is found at the end only once the
    // padding is gone.
    Feed(XmodemBlock(1, "10 A\r\n"));
    Feed(kEotS + kEotS);
    EXPECT_EQ(down.FileText(), "10 A\r\n");
}

TEST_F(DownloadFixture, ACorruptedBlockIsRefusedAndItsResendKept) {
    std::string bad = XmodemBlock(1, Data(128));
    // Changes one data byte and leaves the checksum as it was, so the two no longer agree.
    bad[50] ^= 0x20;
    Feed(bad);
    EXPECT_EQ(out.send, kNakS);
    std::string badComplement = XmodemBlock(1, Data(128));
    // The data and its own sum stay intact; number 1 needs 254 beside it, not 255.
    badComplement[2] = char(0xFF);
    out.Clear();
    Feed(badComplement);
    EXPECT_EQ(out.send, kNakS);
    out.Clear();
    Feed(XmodemBlock(1, Data(128)));
    EXPECT_EQ(out.send, kAckS);
    EXPECT_EQ(down.Data(), Data(128));
}

TEST_F(DownloadFixture, ARepeatedBlockIsAcknowledgedAndKeptOnce) {
    Feed(XmodemBlock(1, Data(128, 'a')));
    // A sender repeats a block when the ACK was lost. The copy has to be acknowledged, or the
    // sender would never move on, but it must not be saved twice.
    Feed(XmodemBlock(1, Data(128, 'a')));
    out.Clear();
    Feed(XmodemBlock(2, Data(128, 'A')));
    EXPECT_EQ(out.send, kAckS);
    EXPECT_EQ(down.Data(), Data(128, 'a') + Data(128, 'A'));
    EXPECT_EQ(down.BlocksAccepted(), 2u);
}

TEST_F(DownloadFixture, AWrongBlockNumberCancelsWithTheTimeoutMessage) {
    Feed(XmodemBlock(1, Data(128)));
    out.Clear();
    // After block 1 only 2, the next, or 1, a repeat, can be dealt with. Number 3 means that a
    // block is missing, and asking again would not bring it back.
    Feed(XmodemBlock(3, Data(128)));
    EXPECT_EQ(out.send, kCanS + kCanS);
    EXPECT_TRUE(out.dropLeftovers);
    EXPECT_EQ(out.screen, kBlank + "** timeout error **\r\n");
    EXPECT_EQ(down.Result(), XmodemResult::TimedOut);
    EXPECT_EQ(down.Data(), Data(128));
}

TEST_F(DownloadFixture, ABlockZeroBeforeAnyBlockIsOutOfStep) {
    // Zero is the number just before the expected 1, so it could pass for a repeat; with nothing
    // accepted yet there is nothing it could repeat.
    Feed(XmodemBlock(0, Data(128)));
    EXPECT_EQ(out.send, kCanS + kCanS);
    EXPECT_EQ(down.BlocksAccepted(), 0u);
}

TEST_F(DownloadFixture, TenNaksInARowEndTheTransfer) {
    std::string bad = XmodemBlock(1, Data(128));
    bad[131] ^= 1;
    // One refusal fewer than kMaxRetries, each answered by NAK; the next one ends the transfer.
    // The NAK sent by Start is not counted.
    for (int i = 1; i < kMaxRetries; ++i) {
        out.Clear();
        Feed(bad);
        ASSERT_EQ(out.send, kNakS) << i;
    }
    out.Clear();
    Feed(bad);
    EXPECT_EQ(out.send, kCanS + kCanS);
    EXPECT_EQ(out.screen, kBlank + "** timeout error **\r\n");
    EXPECT_EQ(down.Result(), XmodemResult::TimedOut);
}

TEST_F(DownloadFixture, AGapOfMoreThan50msInsideABlockEndsIt) {
    const std::string block = XmodemBlock(1, Data(128));
    Feed(block.substr(0, 60));
    down.Tick(now + kGapMs, out);
    EXPECT_FALSE(down.Finished()) << "50 ms is still in time";
    down.Tick(now + kGapMs + 1, out);
    EXPECT_EQ(down.Result(), XmodemResult::TimedOut);
    EXPECT_EQ(out.send, kCanS + kCanS) << "the sender is told";
    EXPECT_EQ(out.screen, kBlank + "** timeout error **\r\n");
    EXPECT_EQ(down.Data(), "") << "the partial block is dropped";
}

TEST_F(DownloadFixture, BetweenBlocksTheWaitIsThreeSecondsAndOtherBytesAreIgnored) {
    // Two letters and a NAK, none of which can begin a block.
    Feed("zz\x15");
    // The stray bytes end at 1003, so this is kAnswerMs after the last of them and 3 ms more than
    // that after Start; the download must still be waiting.
    down.Tick(now + kAnswerMs, out);
    EXPECT_FALSE(down.Finished());
    Feed(XmodemBlock(1, Data(128)));
    EXPECT_EQ(down.Data(), Data(128));
    down.Tick(now + kAnswerMs + 1, out);
    EXPECT_EQ(down.Result(), XmodemResult::TimedOut);
}

TEST_F(DownloadFixture, CtrlCAnswersTheNextBlockWithCanAndDropsIt) {
    Feed(XmodemBlock(1, Data(128)));
    down.Cancel();
    out.Clear();
    // The block is intact and in step, yet it is refused: once cancelled, the download uses it
    // only as the moment to tell the sender.
    Feed(XmodemBlock(2, Data(128)));
    EXPECT_EQ(out.send, kCanS + kCanS);
    EXPECT_TRUE(out.dropLeftovers);
    EXPECT_EQ(out.screen, kBlank);
    EXPECT_EQ(down.Result(), XmodemResult::Cancelled);
    EXPECT_EQ(down.Data().size(), 128u);
}

// ---- tables: byte streams from the remote, and what they must end in ----

// One step of a remote: bytes, each 1 ms after the one before, then a pause in which the
// engine looks at the time.
struct Step {
    std::string bytes;
    // Zero means that no time check follows the bytes; 3001 is just past the three-second wait.
    uint64_t pauseMs = 0;
};

std::string Blocks(int from, int to) {
    std::string s;
    for (int n = from; n <= to; ++n) s += XmodemBlock(uint8_t(n), Data(128, char('a' + n)));
    return s;
}

std::string Corrupt(std::string block) {
    // Offset 70 lies in the data, so the header stays valid and only the checksum fails.
    block[70] ^= 0x41;
    return block;
}

// An EOT ends the file only when a second follows directly, or silence does, and no refused block
// is still owed. A block after a lone EOT carries on the transfer, and a stray byte followed by
// silence is a timeout, not a success.
TEST(XmodemDownloadTable, NoStreamEndsAsASuccessWithDataMissing) {
    const std::string eot = kEotS, can = kCanS;
    std::string garbage = "\x01";  // SOH, then noise with EOTs in it, the last byte too
    // Every seventh byte is an EOT, from i = 5 on, and must count as block data. Read as a header,
    // the first two bytes are 0 and 53, where number 0 would need 255, so the block is refused.
    for (int i = 0; i < 200; ++i) garbage += char((i * 37 + 11) % 7 == 0 ? EOT : (i * 53) & 0xFF);
    garbage += eot;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        XmodemResult result;
        size_t blocks;
        size_t saved;  // bytes of the file text; 0 unless Done
        // All bytes sent back after Start's own NAK: \x06 is ACK, \x15 NAK and \x18 CAN. For "EOT
        // EOT" that is two ACKs for the blocks, a NAK for the first EOT and an ACK for the second.
        std::string answers;
    } cases[] = {
        {"a lone EOT between blocks",
         {{Blocks(1, 2) + eot + Blocks(3, 5) + eot + eot}},
         XmodemResult::Done,
         5,
         5 * 128 + 2,
         "\x06\x06\x15\x06\x06\x06\x15\x06"},
        {"EOT EOT", {{Blocks(1, 2) + eot + eot}}, XmodemResult::Done, 2, 258, "\x06\x06\x15\x06"},
        {"EOT then a block, then nothing",
         {{Blocks(1, 1) + eot + Blocks(2, 2), 3001}},
         XmodemResult::TimedOut,
         2,
         0,
         "\x06\x15\x06\x18\x18"},
        {"EOT answered by silence (a sender that never repeats it)",
         {{Blocks(1, 2) + eot, 3001}},
         XmodemResult::Done,
         2,
         258,
         "\x06\x06\x15\x06"},
        {"EOT, then a stray byte, then silence",
         {{Blocks(1, 2) + eot + "x", 3001}},
         XmodemResult::TimedOut,
         2,
         0,
         "\x06\x06\x15\x18\x18"},
        {"SOH plus garbage", {{garbage, 3001}}, XmodemResult::TimedOut, 0, 0, ""},
        {"EOT EOT while a refused block is owed",
         {{Blocks(1, 1) + Corrupt(Blocks(2, 2)) + eot + eot, 3001}},
         XmodemResult::TimedOut,
         1,
         0,
         "\x06\x15\x15\x15\x18\x18"},
        {"CAN CAN where a block header is expected",
         {{Blocks(1, 1) + can + can}},
         XmodemResult::TimedOut,
         1,
         0,
         "\x06"},
        {"a single CAN is noise",
         {{Blocks(1, 1) + can + "x" + eot + eot}},
         XmodemResult::Done,
         1,
         130,
         "\x06\x15\x06"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmodemDownload down;
        XmodemOutput out;
        uint64_t now = 1000;
        down.Start(now, out);
        std::string answers, screen;
        out.Clear();
        for (const Step& s : c.steps) {
            for (char b : s.bytes) {
                down.Feed(uint8_t(b), ++now, out);
                answers += out.send;
                screen += out.screen;
                out.Clear();
            }
            if (s.pauseMs) {
                now += s.pauseMs;
                down.Tick(now, out);
                answers += out.send;
                screen += out.screen;
                out.Clear();
            }
        }
        // Made a std::string so that the text is compared, not the two pointers.
        if (c.name == std::string("SOH plus garbage")) {
            // Whatever the noise made of it: refused, then given up with CAN CAN.
            EXPECT_EQ(answers.substr(answers.size() - 2), kCanS + kCanS);
            // Not one ACK may appear, as that would mean noise had been accepted as a block.
            EXPECT_EQ(answers.find('\x06'), std::string::npos);
        } else {
            EXPECT_EQ(answers, c.answers);
        }
        EXPECT_EQ(down.Result(), c.result);
        EXPECT_EQ(down.BlocksAccepted(), c.blocks);
        // The text is asked for only after a success; the other rows expect 0. Two full blocks
        // give 2 * 128 + 2 = 258, the 2 being the added CR LF.
        EXPECT_EQ(down.Result() == XmodemResult::Done ? down.FileText().size() : 0u, c.saved);
        const bool failed = c.result == XmodemResult::TimedOut;
        // Checked in both directions: a timeout must show the message, and no other result may.
        EXPECT_EQ(screen.find("** timeout error **") != std::string::npos, failed) << screen;
    }
}

// What the upload sent, as tokens: B<n> a block, E an EOT, X a CAN, other bytes as they are.
std::string Tokens(const std::string& sent) {
    std::string t;
    for (size_t i = 0; i < sent.size();) {
        if (!t.empty()) t += ' ';
        // A block is taken as a unit only when all of it is there, so an SOH too near the end is
        // passed through as a single character.
        if (sent[i] == char(SOH) && i + kBlock <= sent.size()) {
            t += "B" + std::to_string(uint8_t(sent[i + 1]));
            i += kBlock;
        } else {
            t += sent[i] == char(EOT) ? "E" : sent[i] == char(CAN) ? "X" : std::string(1, sent[i]);
            ++i;
        }
    }
    return t;
}

// A silent receiver is treated differently by stage: an unanswered block ends the upload at once,
// while an unanswered EOT is sent again up to ten times before CAN CAN.
TEST(XmodemUploadTable, OnlyTheEotsAckEndsWellAndEachBlockTakesOneAnswer) {
    const std::string ack = kAckS, nak = kNakS, can = kCanS;
    struct Case {
        const char* name;
        std::vector<Step> steps;  // the answers after "XMODEM RECEIVE"
        XmodemResult result;
        // In the first row the NAK draws B1, three ACKs draw B2, B3 and E, and the fourth ACK ends
        // the upload without sending anything.
        std::string sent;
    } cases[] = {
        {"every answer in turn", {{nak + ack + ack + ack + ack}}, XmodemResult::Done, "B1 B2 B3 E"},
        {"EOT answered by NAK",
         {{nak + ack + ack + ack + nak + ack}},
         XmodemResult::Done,
         "B1 B2 B3 E E"},
        {"EOT answered by silence",
         {{nak + ack + ack + ack, 3001}, {ack}},
         XmodemResult::Done,
         "B1 B2 B3 E E"},
        {"EOT answered by a stray key, then nothing",
         {{nak + ack + ack + ack + "x", 3001},
          {"", 3001},
          {"", 3001},
          {"", 3001},
          {"", 3001},
          {"", 3001},
          {"", 3001},
          {"", 3001},
          {"", 3001},
          {"", 3001},
          {"", 3001}},
         XmodemResult::TimedOut,
         "B1 B2 B3 E E E E E E E E E E E X X"},
        // The receiver NAKs block 2 in its silence just as block 2 crosses it, then ACKs both
        // copies: only one block more may go, so its next ACK answers block 3, not the EOT.
        {"a crossed NAK followed by ACK ACK",
         {{nak + ack + nak + ack + ack, kSettleMs + 1}, {ack}},
         XmodemResult::Running,
         "B1 B2 B2 B3 E"},
        {"the receiver's CAN CAN", {{nak + ack + can + can}}, XmodemResult::TimedOut, "B1 B2"},
        {"no answer to a block", {{nak, 3001}}, XmodemResult::TimedOut, "B1 X X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmodemUpload up;
        XmodemOutput out;
        uint64_t now = 1000;
        up.Start(now, out);
        up.Feed(ACK, now, out);
        up.FileChosen(true, Data(299) + "\r\n", now, out);
        // Drops the CAN and the command line, so the record starts with the first block.
        out.Clear();
        std::string sent, screen;
        auto take = [&] {
            // Every block and EOT is sent into an emptied ring: no stale answer counts.
            if (!out.send.empty() && out.send[0] != char(CAN)) {
                EXPECT_TRUE(out.discardInput);
            }
            sent += out.send;
            screen += out.screen;
            out.Clear();
        };
        for (const Step& s : c.steps) {
            for (char b : s.bytes) {
                up.Feed(uint8_t(b), ++now, out);
                take();
            }
            if (s.pauseMs) {
                now += s.pauseMs;
                up.Tick(now, out);
                take();
            }
        }
        EXPECT_EQ(Tokens(sent), c.sent);
        EXPECT_EQ(up.Result(), c.result);
        const bool failed = c.result == XmodemResult::TimedOut;
        EXPECT_EQ(screen.find("** timeout error **") != std::string::npos, failed) << screen;
    }
}

}  // namespace
}  // namespace pelmora
