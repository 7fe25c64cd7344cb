/*
 * Checks the text helpers: number parsing, line splitting, trimming and cutting by characters.
 * Each test feeds literal strings and compares the results, with no state shared between tests.
 */
#include "settings/text_lines.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelmora {
namespace {

// The whole text must be a number, so blanks at either end fail. The limits of int64_t are
// accepted and one beyond the upper limit is refused instead of wrapping.
TEST(ParseIntLiteral, AcceptsDecimalAndBothHexPrefixesOnly) {
    struct Case {
        const char* text;
        bool ok;
        int64_t value;
    } cases[] = {
        {"0", true, 0},
        {"-17", true, -17},
        {"+5", true, 5},
        {"0x1F", true, 31},
        {"0X1f", true, 31},
        {"$ff", true, 255},
        {"-$10", true, -16},
        {"007", true, 7},
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0},
        {"0xFFFFFFFFFFFFFFFFF", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"0x", false, 0},
        {"$", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"1\t", false, 0},
        {"12a", false, 0},
        {"0b101", false, 0},
        {"&17", false, 0},
        {"1e3", false, 0},
    };
    for (const Case& c : cases) {
        int64_t v = 0;
        EXPECT_EQ(ParseIntLiteral(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(LineReader, EndsLinesAtLfCrLfAndCr) {
    // CR LF counts as one end, LF LF gives an empty line, and the last line needs no end.
    LineReader in("a\r\nb\nc\rd\n\ne");
    std::vector<std::string> got;
    std::string_view line;
    while (in.Next(line)) got.emplace_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    LineReader empty("");
    EXPECT_FALSE(empty.Next(line));
}

TEST(TextCuts, TrimAndCutByCharacters) {
    // The 0x7F at the end is not trimmed, and it shields the CR before it.
    EXPECT_EQ(Trim(" \t\x01 ab c\r\x7f"), "ab c\r\x7f");
    EXPECT_EQ(CutCharacters("8-N-1-x", 5), "8-N-1");
    EXPECT_EQ(CutCharacters("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9");
    // Stray continuation bytes are characters of their own, so a cut is always short.
    EXPECT_EQ(CutCharacters("\x86\x86\x86\x86\x86\x86\x86", 5).size(), 5u);
}

}  // namespace
}  // namespace pelmora
