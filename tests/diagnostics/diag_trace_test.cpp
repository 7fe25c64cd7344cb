#include "diagnostics/diag_trace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "diagnostics/console_server.h"
#include "diagnostics/trace_ansi.h"
#include "support/console_block.h"
#include "support/terminal_fixture.h"

namespace pelmora {
namespace {

using test::FixedTime;
using test::HeapBlock;

struct TraceFixture : ::testing::Test {
    TraceFixture() { trace.Attach(block.Bytes()); }
    void Dump(std::string_view bytes) {
        trace.RxDump(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    HeapBlock block;
    FixedTime time;
    DiagTrace trace{time};
};

// The header of a block of n bytes at the fixture's time, 01:02:03.004.
std::string Header(int n) {
    return "\x8E"
           "01:02:03.004ms   " +
           std::to_string(n) + " bytes\r\n";
}
std::string White(std::string_view s) {
    std::string out;
    for (char c : s) out += std::string("\x8F") + c;
    return out;
}
const std::string kEnd = "\x8F\r\n\r\n";
const std::string kBreak = "\x8F\r\n";

TEST_F(TraceFixture, ReceivedOkCrLfShowsHeaderWhiteLettersAndAlternatingTokens) {
    trace.DiagMode = 1;
    Dump("OK\r\n");
    EXPECT_EQ(block.Drain(), Header(4) + White("OK") + "\xBF<CR>" + "\xAF<LF>" + kEnd);
}

TEST_F(TraceFixture, DumpLinesHoldAtMost72VisibleCharacters) {
    trace.DiagMode = 1;
    const std::string text(80, 'a');
    Dump(text);
    EXPECT_EQ(block.Drain(),
              Header(80) + White(text.substr(0, 72)) + kBreak + White(text.substr(72)) + kEnd);

    // A token that would pass column 72 starts the next line, which it then begins.
    Dump(std::string(70, 'b') + "\x1b" + "c");
    EXPECT_EQ(block.Drain(),
              Header(72) + White(std::string(70, 'b')) + kBreak + "\xBF<ESC>" + White("c") + kEnd);
    // Exactly at column 72 a token still fits.
    Dump(std::string(67, 'd') + "\x1b");
    EXPECT_EQ(block.Drain(), Header(68) + White(std::string(67, 'd')) + "\xBF<ESC>" + kEnd);
}

TEST_F(TraceFixture, EveryControlByteHasItsToken) {
    trace.DiagMode = 1;
    const struct {
        std::string byte, token;
    } cases[] = {
        {std::string(1, '\0'), "<0x00>"},
        {"\xA9", "<0xA9>"},
        {"\x07", "<BEL>"},
        {"\x08", "<BS>"},
        {"\x09", "<TAB>"},
        {"\x0A", "<LF>"},
        {"\x0D", "<CR>"},
        {"\x1B", "<ESC>"},
        {"\x7F", "<DEL>"},
        {"\x1F", "<0x1F>"},
        {"\xFF", "<0xFF>"},
        {"\x80", "<0x80>"},
    };
    for (const auto& c : cases) {
        Dump(c.byte);
        EXPECT_EQ(block.Drain(), Header(1) + "\xBF" + c.token + kEnd) << c.token;
    }
    // Colours alternate within a block and start again at cyan with the next one.
    Dump(std::string("\x01\x02\x03", 3));
    EXPECT_EQ(block.Drain(), Header(3) + "\xBF<0x01>\xAF<0x02>\xBF<0x03>" + kEnd);
}

TEST_F(TraceFixture, EndOfSequenceLinesAndTheirColours) {
    trace.DiagMode = 2;
    trace.EscPass("\x1b[2J");
    EXPECT_EQ(block.Drain(), "\x8FPASS: <ESC>[2J\r\n");
    trace.EscFail("\x1b[99q");
    EXPECT_EQ(block.Drain(),
              "\xCF"
              "FAIL: <ESC>[99q\x8F\r\n");
    trace.DlePass("\x10PLOT 1,2\r");
    EXPECT_EQ(block.Drain(), "\x8FPASS: <DLE>PLOT 1,2\r\n");
    // A rejected command loses its closing CR in the trace, and only a CR.
    trace.DleFail("\x10WHAT\r");
    EXPECT_EQ(block.Drain(),
              "\xCF"
              "FAIL: <DLE>WHAT\x8F\r\n");
    trace.DleFail("\x10TOO LONG");
    EXPECT_EQ(block.Drain(),
              "\xCF"
              "FAIL: <DLE>TOO LONG\x8F\r\n");
    // Bytes of 0x80 and above travel as they are: the console takes them as colours.
    trace.EscFail("\x1b[\xC1");
    EXPECT_EQ(block.Drain(),
              "\xCF"
              "FAIL: <ESC>[\xC1\x8F\r\n");
}

TEST_F(TraceFixture, EachModeTracesOnlyItsOwnKind) {
    for (int mode : {0, 1, 2}) {
        trace.DiagMode = mode;
        Dump("x");
        trace.EscPass("\x1b[H");
        trace.DleFail("\x10?\r");
        const std::string got = block.Drain();
        const std::string want[] = {"", Header(1) + White("x") + kEnd,
                                    "\x8FPASS: <ESC>[H\r\n\xCF"
                                    "FAIL: <DLE>?\x8F\r\n"};
        EXPECT_EQ(got, want[mode]) << "mode " << mode;
    }
}

TEST(DiagTrace, WritesNothingBeforeARingIsAttachedOrAfterItIsDetached) {
    FixedTime time;
    DiagTrace trace(time);
    trace.DiagMode = 2;
    trace.ConsoleWrite("lost");
    trace.EscPass("\x1b[H");  // no ring: nothing to crash on
    HeapBlock block;
    trace.Attach(block.Bytes());
    trace.ConsoleWrite("kept");
    trace.Detach();
    trace.ConsoleWrite("lost");
    EXPECT_EQ(block.Drain(), "kept");
}

TEST_F(TraceFixture, AFullRingDropsTheTailOfALineAndTheWriterGoesOn) {
    trace.DiagMode = 2;
    block.PokeIndex(65540, 10);  // room for 9 bytes
    trace.EscPass("\x1b[2J");
    EXPECT_EQ(block.Ring().WriteIndex(), 9);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.Bytes()), 9), "\x8FPASS: <E");
}

// The interpreters report through the sink; the lines come out as the console shows them.
TEST(DiagTraceInterpreters, AcceptedAndRejectedSequencesFromTheRealFilters) {
    test::TerminalFixture f;
    HeapBlock block;
    FixedTime time;
    DiagTrace trace(time);
    trace.Attach(block.Bytes());
    trace.DiagMode = 2;
    f.term.vt.trace = &trace;
    f.term.gfx.trace = &trace;

    f.Feed("\x1b[2J");
    EXPECT_EQ(block.Drain(), "\x8FPASS: <ESC>[2J\r\n");
    // A rejected DLE command ending in CR: traced without the CR, its text shown, and the
    // LF right after it swallowed.
    f.Feed("\x10NOSUCH\r\n");
    EXPECT_EQ(block.Drain(),
              "\xCF"
              "FAIL: <DLE>NOSUCH\x8F\r\n");
    EXPECT_EQ(f.RowTrimmed(1), "NOSUCH");
    EXPECT_EQ(f.term.screen.CursorRow, 1) << "the LF after the rejected command was not dropped";

    // Mode 0: sequences still end (and the escape time is still stamped), nothing is written.
    trace.DiagMode = 0;
    f.clock.Advance(5000);
    f.Feed("\x1b[H\x10PLOT 1,1\r");
    EXPECT_EQ(block.Drain(), "");
    EXPECT_FALSE(f.term.vt.InEscape);
    EXPECT_FALSE(f.term.gfx.GfxCollecting);
    EXPECT_EQ(f.term.vt.LastEscTime->load(), f.clock.NowMs());
}

// While the user switches from mode 1 to 2 the serial thread's dump and the main thread's
// lines can overlap: the ring holds whole records of each, never a mix.
TEST_F(TraceFixture, TwoProducersNeverInterleaveInsideARecord) {
    // Producers wait for room before each record, so that no byte is lost to a full ring
    // and a broken record can only mean interleaving.
    auto waitForRoom = [&] {
        while (block.Pending() > 60000) std::this_thread::yield();
    };
    // A producer preempted while it holds the flag makes the other drop every record it
    // tries meanwhile, as designed; on a loaded machine one side's whole round can go that
    // way. So each side goes on past its round until a record of its own has reached the
    // reader (a dump's header colour, a line's 'P'), within a bound a lost side fails on.
    std::atomic<bool> done{false}, sawDump{false}, sawLine{false};
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto goOn = [&](int i, int round, const std::atomic<bool>& saw) {
        return i < round || (!saw && std::chrono::steady_clock::now() < giveUp);
    };
    std::string taken;
    std::thread server([&] {
        auto take = [&] {
            const std::string chunk = block.Drain();
            if (chunk.find('\x8E') != std::string::npos) sawDump = true;
            if (chunk.find('P') != std::string::npos) sawLine = true;
            taken += chunk;
        };
        while (!done) take();
        take();
    });
    std::thread serial([&] {
        const std::string block250(250, 'r');
        for (int i = 0; goOn(i, 2000, sawDump); ++i) {
            waitForRoom();
            trace.DiagMode = 1;
            trace.RxDump(reinterpret_cast<const uint8_t*>(block250.data()), block250.size());
        }
    });
    for (int i = 0; goOn(i, 20000, sawLine); ++i) {
        waitForRoom();
        trace.DiagMode = 2;
        trace.EscPass("\x1b[1m");
    }
    serial.join();
    done = true;
    server.join();

    // Each record is a PASS line or a whole dump of 250 'r's.
    const std::string pass = "\x8FPASS: <ESC>[1m\r\n";
    const std::string dump = Header(250) + White(std::string(72, 'r')) + kBreak +
                             White(std::string(72, 'r')) + kBreak + White(std::string(72, 'r')) +
                             kBreak + White(std::string(34, 'r')) + kEnd;
    size_t pos = 0, lines = 0, dumps = 0;
    while (pos < taken.size()) {
        if (taken.compare(pos, pass.size(), pass) == 0) {
            pos += pass.size();
            ++lines;
        } else if (taken.compare(pos, dump.size(), dump) == 0) {
            pos += dump.size();
            ++dumps;
        } else {
            FAIL() << "mixed record at byte " << pos;
        }
    }
    EXPECT_GT(lines, 0u);
    EXPECT_GT(dumps, 0u);
}

TEST(TraceAnsi, ColourBytesBecomeSgr) {
    EXPECT_EQ(AnsiColour(0x0F), "\x1b[97;40m");
    EXPECT_EQ(AnsiColour(0x0E), "\x1b[93;40m");
    EXPECT_EQ(AnsiColour(0x3F), "\x1b[97;46m");
    EXPECT_EQ(AnsiColour(0x2F), "\x1b[97;42m");
    EXPECT_EQ(AnsiColour(0x4F), "\x1b[97;41m");
    EXPECT_EQ(AnsiColour(0x01), "\x1b[34;40m");  // console blue is ANSI blue, not red
}

// Trace text as a file shows it: one colour sequence per run of a colour, so the text can be
// searched; CR LF as the only line break, every other control byte as its picture.
TEST(TraceAnsi, ColourRunsAndPictures) {
    const std::string W = "\x1b[97;40m", R = "\x1b[97;41m", C = "\x1b[97;46m", G = "\x1b[97;42m",
                      Y = "\x1b[93;40m", End = "\x1b[0m";
    const struct {
        std::string trace, ansi;
    } cases[] = {
        {"", ""},
        {"\x8FH\x8F"
         "e\x8Fl\x8Fl\x8Fo",
         W + "Hello" + End},
        {"\x8E"
         "12:00\r\n\x8FO\x8FK\xBF<CR>\xAF<LF>\x8F\r\n\r\n",
         Y + "12:00\r\n" + W + "OK" + C + "<CR>" + G + "<LF>" + W + "\r\n\r\n" + End},
        {"\xCF"
         "FAIL\x8F\r\n\xCF"
         "FAIL\x8F\r\n",
         R + "FAIL" + W + "\r\n" + R + "FAIL" + W + "\r\n" + End},
        // Colour bytes with no text between them: only the last counts.
        {"\x8F\xCF\xBFx", C + "x" + End},
        // No colour byte at all: no colour sequence either.
        {"abc\r\n", "abc\r\n"},
        // A lone LF, a lone CR, CR CR LF, TAB, BS, BEL, ESC, DEL, NUL; a CR at the very end.
        {"a\nb",
         "a\xE2\x97\x99"
         "b"},
        {"a\rb",
         "a\xE2\x99\xAA"
         "b"},
        {"a\r\r\n", "a\xE2\x99\xAA\r\n"},
        {"a\n\r", "a\xE2\x97\x99\xE2\x99\xAA"},
        {std::string("\t\x08\x07\x1b\x7f\0", 6),
         "\xE2\x97\x8B\xE2\x97\x98\xE2\x80\xA2\xE2\x86\x90\xE2\x8C\x82 "},
        // A colour byte between CR and LF parts them.
        {"\r\x8F\n", "\xE2\x99\xAA" + W + "\xE2\x97\x99" + End},
    };
    for (const auto& c : cases) EXPECT_EQ(TraceToAnsi(c.trace), c.ansi) << c.trace;

    // Fed in pieces, a CR at the end of one piece waits for the next.
    AnsiTrace ansi;
    ansi.Reader().Put("\x8Fok\r");
    EXPECT_EQ(ansi.Text(), W + "ok");
    ansi.Reader().Put("\nmore");
    ansi.Finish();
    EXPECT_EQ(ansi.Text(), W + "ok\r\nmore" + End);
}

// A board's bytes inside a sequence: DLE "FOO" LF 0x8F "PASS: <DLE>LINE 1,2,3,4" CR must not
// show a PASS line for a command that never ran, nor can a CR LF of its own break the line.
TEST(DiagTraceInterpreters, ABoardCannotForgeATraceLine) {
    test::TerminalFixture f;
    HeapBlock block;
    FixedTime time;
    DiagTrace trace(time);
    trace.Attach(block.Bytes());
    trace.DiagMode = 2;
    f.term.vt.trace = &trace;
    f.term.gfx.trace = &trace;

    struct Lines final : ConsoleOutput {
        void WriteByte(uint8_t b) override { lines.back() += char(b); }
        void NewLine() override { lines.emplace_back(); }
        void SetAttribute(uint8_t) override {}
        std::vector<std::string> lines{1};
    };
    const std::string forged[] = {
        "\x10"
        "FOO\n\x8FPASS: <DLE>LINE 1,2,3,4\r",
        "\x10"
        "FOO\r\n\x8FPASS: <DLE>LINE 1,2,3,4\r",
        "\x1b[\r\n\x8FPASS: <ESC>[2J\r\n",
        "\x1b[\n\x8FPASS: <ESC>[2J\r\n",
    };
    for (const std::string& stream : forged) {
        f.Feed(stream);
        const std::string text = block.Drain();
        Lines out;
        TraceReader reader(out);
        reader.Put(text);
        reader.Finish();
        int traced = 0;
        for (const std::string& line : out.lines) {
            if (line.rfind("FAIL: ", 0) == 0 || line.rfind("PASS: ", 0) == 0) ++traced;
            EXPECT_NE(line.rfind("PASS: <DLE>LINE", 0), 0u) << line;
            EXPECT_NE(line.rfind("PASS: <ESC>[2J", 0), 0u) << line;
        }
        EXPECT_GE(traced, 1) << "nothing traced for " << stream;
        // The file shows the same: the forged words only after the line's own start.
        const std::string ansi = TraceToAnsi(text);
        EXPECT_EQ(ansi.find("\nPASS"), std::string::npos) << ansi;
        EXPECT_EQ(ansi.find("\n\x1b[97;40mPASS"), std::string::npos) << ansi;
    }
}

// The trace's line break is CR LF: a sequence's own CR LF goes in with a colour byte between.
TEST_F(TraceFixture, ASequencesOwnCrLfIsPartedByAColourByte) {
    trace.DiagMode = 2;
    trace.EscFail("\x1b\r\nX");
    EXPECT_EQ(block.Drain(),
              "\xCF"
              "FAIL: <ESC>\r\xCF\nX\x8F\r\n");
    trace.DlePass("\x10\r\nY\r");
    EXPECT_EQ(block.Drain(), "\x8FPASS: <DLE>\r\x8F\nY\r\n");
}

}  // namespace
}  // namespace pelmora
