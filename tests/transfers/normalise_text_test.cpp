/*
 * Checks how text is cleaned in place for sending and how a text file is read into lines. A table
 * covers line ends, blanks, control bytes and SUB with padding off, and a second test covers
 * padding to 128-byte blocks. The last test writes real files and reads them back with CR LF after
 * each line, including the failing paths.
 */
#include "transfers/normalise_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scratch_path.h"
#include "transfers/text_file.h"

namespace pelmora {
namespace {

struct Case {
    const char* name;
    std::string in;
    bool allowSub;
    std::string out;
};

// clang-format off
const Case kCases[] = {
    {"line ends become one CR, trailing spaces go", "ab  \r\n\r\ncd \n", true, "ab\r\rcd\r"},
    {"a last line without line end gets a CR",      "10 PRINT 1\r\n20 END", true, "10 PRINT 1\r20 END\r"},
    {"only blank lines give nothing",               "\r\n  \r\n\r\n   ", true, ""},
    {"ESC and BEL go, TAB and DEL stay",            "a\x1b[2Jb\x07\tc\x7f", true, "a[2Jb\tc\x7f\r"},
    {"SUB at the end stays and gets no CR",         "ab\r\n\x1a", true, "ab\r\x1a"},
    {"SUB goes when not allowed",                   "ab\x1a", false, "ab\r"},
    {"bit 7 is cleared",                            "\xe9t\xe9", true, "iti\r"},
    {"a byte that is LF with bit 7 ends a line",    "a\x8a" "b", true, "a\rb\r"},
    {"every LF after a CR goes",                    "a\r\n\n\nb", true, "a\rb\r"},
    {"a bare LF is a line end",                     "a\nb\n\nc", true, "a\rb\r\rc\r"},
    {"leading blank lines stay",                    "\r\n\r\nab", true, "\r\rab\r"},
    {"a TAB before the line end stays",             "a \t  \r\n", true, "a \t\r"},
    {"spaces at the end of the text go",            "ab\r\ncd    ", true, "ab\rcd\r"},
    {"NUL and other controls go",                   std::string("a\0b\x01\x1f", 5), true, "ab\r"},
    {"empty stays empty",                           "", true, ""},
};
// clang-format on

TEST(NormaliseText, TableOfCases) {
    for (const Case& c : kCases) {
        // NormaliseText changes its argument, so each constant case is copied first.
        std::string s = c.in;
        NormaliseText(s, c.allowSub, false);
        EXPECT_EQ(s, c.out) << c.name;
    }
}

TEST(NormaliseText, FillPadsWithNulsToWholeBlocks) {
    std::string one = "x";
    NormaliseText(one, false, true);
    // "x" and its CR make 2 bytes, so 126 NULs complete one block.
    EXPECT_EQ(one, "x\r" + std::string(126, '\0'));

    std::string text(299, 'a');  // 299 letters and the added CR: 300 bytes
    NormaliseText(text, false, true);
    // 300 bytes need three blocks, 3 * 128 = 384, which leaves 84 NULs.
    ASSERT_EQ(text.size(), 384u);
    EXPECT_EQ(text[299], '\r');
    EXPECT_EQ(text.substr(300), std::string(84, '\0'));

    // 127 letters and the CR fill one block exactly, and no empty block may follow.
    std::string exact(127, 'a');
    NormaliseText(exact, false, true);
    EXPECT_EQ(exact.size(), 128u);

    // Text that normalises to nothing stays empty and is not padded to a block.
    std::string none = "\r\n";
    NormaliseText(none, false, true);
    EXPECT_EQ(none, "");
}

TEST(ReadTextLines, JoinsLinesWithCrLfAfterEveryLine) {
    const std::string path = test::ScratchPath("pelmora_text_lines.bas");
    struct {
        std::string file, text;
    } cases[] = {
        {"10 A\n20 B", "10 A\r\n20 B\r\n"},
        {"10 A\r\n20 B\r\n", "10 A\r\n20 B\r\n"},
        {"a\rb\n\nc", "a\r\nb\r\n\r\nc\r\n"},
        {"", ""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteWholeFile(path, c.file));
        // The old content shows that the result replaces the string; the missing file below must
        // clear it too.
        std::string text = "stale";
        EXPECT_TRUE(ReadTextLines(path, text));
        EXPECT_EQ(text, c.text);
    }
    std::string text = "stale";
    EXPECT_FALSE(ReadTextLines(path + ".missing", text));
    EXPECT_EQ(text, "");
    // Opening succeeds here and only the write fails, so the result has to reflect the write as
    // well.
    EXPECT_FALSE(WriteWholeFile("/dev/full", "x"));
    std::remove(path.c_str());
}

}  // namespace
}  // namespace pelmora
