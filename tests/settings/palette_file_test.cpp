#include "settings/palette_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/recording_dialogs.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// Sixteen lines "0x000000 black", "0x0000ff red", ... with the entry's name after a space.
std::string GoodFile(const std::string& ending = "\n") {
    static const char* names[16] = {
        "black",        "red",           "green",       "yellow",         "blue",
        "magenta",      "cyan",          "grey",        "dark grey",      "bright red",
        "bright green", "bright yellow", "bright blue", "bright magenta", "bright cyan",
        "white"};
    static const PaletteColours colours = {
        0x000000, 0x0000ff, 0x00ff00, 0x00ffff, 0xff0000, 0xff00ff, 0xffff00, 0xc0c0c0,
        0x808080, 0x0000ff, 0x00ff00, 0x00ffff, 0xff0000, 0xff00ff, 0xffff00, 0xffffff};
    std::string out;
    char buf[32];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(buf, sizeof buf, "0x%06x", colours[i]);
        out += std::string(buf) + " " + names[i] + ending;
    }
    return out;
}

TEST(PaletteFilePath, ReplacesOrAppendsTheExtension) {
    EXPECT_EQ(PaletteBesideProgram("/opt/pelmora/pelmora64"), "/opt/pelmora/pelmora64.pal");
    EXPECT_EQ(PaletteBesideProgram("/opt/pelmora/pelmora64.exe"), "/opt/pelmora/pelmora64.pal");
    // The dot in the folder name p.d is no extension; cutting at the last dot of the whole path
    // would give /opt/p.pal.
    EXPECT_EQ(PaletteBesideProgram("/opt/p.d/pelmora64"), "/opt/p.d/pelmora64.pal");
}

TEST(PaletteFilePath, TheConfigurationFolderComesFirstThenBesideTheProgram) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const fs::path dir = fs::path(testing::TempDir()) / ("palpath-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "Pelmora64");
    const std::string cfg = (dir / "Pelmora64" / "Pelmora64.cfg").string();
    const std::string own = (dir / "Pelmora64" / "pelmora64.pal").string();
    EXPECT_EQ(PaletteFilePath(cfg, "/usr/bin/pelmora64"), "/usr/bin/pelmora64.pal") << "none there";
    fs::create_directory(own);  // not a file: does not count
    EXPECT_EQ(PaletteFilePath(cfg, "/usr/bin/pelmora64"), "/usr/bin/pelmora64.pal");
    fs::remove(own);
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
    // file closed before the next lookup.
    std::ofstream(own) << GoodFile();
    EXPECT_EQ(PaletteFilePath(cfg, "/usr/bin/pelmora64"), own);
    EXPECT_EQ(PaletteFilePath("", "/usr/bin/pelmora64"), "/usr/bin/pelmora64.pal") << "no home";
    fs::remove_all(dir);
}

TEST(ReadPaletteText, GoodFilesLoad) {
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"comments after a space", GoodFile()},
        {"CR LF lines", GoodFile("\r\n")},
        {"one empty line before the first entry", "\n" + GoodFile()},
        {"one empty line before every entry",
         [] {
             std::string t = GoodFile(), out;
             // Doubling each line end leaves one empty line after each entry; the one put in front
             // at the return covers the first entry.
             for (char c : t) out += c == '\n' ? std::string("\n\n") : std::string(1, c);
             return "\n" + out;
         }()},
        {"decimal and dollar values, no comments",
         [] {
             std::string t = GoodFile();
             // The counts 12 and 14 are the lengths of the replaced texts, so value and comment
             // both go and just the new number is left on the line.
             t.replace(t.find("0x0000ff red"), 12, "255");
             t.replace(t.find("0x00ff00 green"), 14, "$00FF00");
             return t;
         }()},
        {"lines after the sixteenth are never read", GoodFile() + "rubbish\n"},
    };
    for (const Case& c : cases) {
        PaletteColours p{};
        ASSERT_TRUE(ReadPaletteText(c.text, p)) << c.name;
        EXPECT_EQ(p[0], 0x000000u) << c.name;
        EXPECT_EQ(p[1], 0x0000FFu) << c.name;
        EXPECT_EQ(p[2], 0x00FF00u) << c.name;
        EXPECT_EQ(p[7], 0xC0C0C0u) << c.name;
        EXPECT_EQ(p[15], 0xFFFFFFu) << c.name;
    }
}

TEST(ReadPaletteText, DamagedFilesAreRejected) {
    const std::string good = GoodFile();
    // Changes the first match only: 0x00ff00 also begins entry 10, but entry 2 is the one damaged.
    // The searched text must occur in the good file, or replace throws out_of_range.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"fifteen entries", good.substr(0, good.rfind("0x"))},
        {"two empty lines in a row", replaced("0x00ff00 green\n", "\n\n0x00ff00 green\n")},
        {"a line beginning with a space", replaced("0x00ff00 green", " 0x00ff00 green")},
        {"a tab between value and comment", replaced("0x00ff00 green", "0x00ff00\tgreen")},
        {"not a number", replaced("0x00ff00", "green")},
        {"beyond 24 bits", replaced("0x00ff00", "0x1000000")},
        {"negative", replaced("0x00ff00", "-1")},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        PaletteColours p = kDefaultPalette;
        // A marker that the good file does not hold at entry 3, so a parser that wrote entries
        // before it met the damage would be caught.
        p[3] = 0x123456;
        EXPECT_FALSE(ReadPaletteText(c.text, p)) << c.name;
        EXPECT_EQ(p[3], 0x123456u) << c.name << ": a rejected file changes nothing itself";
    }
}

class PaletteFileOnDisk : public testing::Test {
  protected:
    void SetUp() override {
        // One path per process; SetUp clears what an earlier run may have left, so the
        // missing-file test really starts without a file.
        path = testing::TempDir() + "/pal-" + std::to_string(::getpid()) + ".pal";
        fs::remove(path);
    }
    void TearDown() override { fs::remove(path); }
    // Binary mode writes the line ends exactly as given. Opening truncates the file, so each call
    // replaces the earlier text.
    void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string path;
    RecordingDialogs dialogs;
};

TEST_F(PaletteFileOnDisk, MissingFileChangesNothingAndSaysNothing) {
    PaletteColours p{};
    p[4] = 0x42;
    // A missing file is not an error: the result is false, but the palette keeps its colours and
    // no dialog appears, unlike a file that exists and fails.
    EXPECT_FALSE(LoadPaletteFile(path, false, p, dialogs));
    EXPECT_EQ(p[4], 0x42u);
    EXPECT_EQ(dialogs.count, 0);
}

TEST_F(PaletteFileOnDisk, GoodAndBadFilesWithAndWithoutSwap) {
    const std::string good = GoodFile();
    const std::string bad = good.substr(0, good.rfind("0x"));
    // Entry 1 tells where the colours came from: 0x0000FF is the file's red, 0x000080 the
    // default's. Entries 0 and 15 show that the swap is applied to either source, so a damaged
    // file still ends up swapped.
    struct Case {
        bool good, swap;
        ColourValue p0, p1, p15;
    } cases[] = {
        {true, false, 0x000000, 0x0000FF, 0xFFFFFF},
        {true, true, 0xFFFFFF, 0x0000FF, 0x000000},
        {false, false, 0x000000, 0x000080, 0xFFFFFF},
        {false, true, 0xFFFFFF, 0x000080, 0x000000},
    };
    for (const Case& c : cases) {
        Write(c.good ? good : bad);
        PaletteColours p{};
        // A new recorder for each case, since its log would otherwise still hold the message of an
        // earlier bad file.
        RecordingDialogs d;
        EXPECT_EQ(LoadPaletteFile(path, c.swap, p, d), c.good);
        EXPECT_EQ(p[0], c.p0) << c.good << c.swap;
        EXPECT_EQ(p[1], c.p1) << c.good << c.swap;
        EXPECT_EQ(p[15], c.p15) << c.good << c.swap;
        EXPECT_EQ(d.log, c.good ? "" : std::string(kPaletteFileError) + "\n");
    }
}

TEST_F(PaletteFileOnDisk, UnreadableFileGivesTheDefaultPaletteAndTheMessage) {
    fs::create_directory(path);  // exists, but cannot be read as a file
    // Starts all black, so equality with the default palette proves that the failed load wrote it.
    PaletteColours p{};
    EXPECT_FALSE(LoadPaletteFile(path, false, p, dialogs));
    EXPECT_EQ(p, kDefaultPalette);
    EXPECT_EQ(dialogs.count, 1);
    fs::remove(path);
}

}  // namespace
}  // namespace pelmora
