/*
 * Checks where the settings file lives, the text written to it, how that text is read back, and
 * what a save does when the file system refuses it. The text cases start from one sample Settings,
 * turn it into text with ConfigText, alter or cut some lines, load the result into a fresh
 * Settings and compare. The format is positional, 33 lines with the 16 palette entries last, so a
 * setting is reached by its line number. The disk cases share a fixture with a scratch folder and
 * recorded dialogs, and those that depend on permission bits run the save as an ordinary user.
 */
#include "settings/config_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "settings/startup_settings.h"
#include "support/ordinary_user.h"
#include "support/recording_dialogs.h"
#include "support/scratch_path.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// A file with every value away from its built-in one.
Settings Sample() {
    Settings s;
    s.SavedPort = "/dev/ttyUSB1";
    s.SavedBaud = 115200;
    s.SavedFrame = "7-E-2";
    s.Font.name = "DejaVu Sans Mono";
    // Sets both font numbers: 12 points at 96 dpi is 12 * 96 / 72 = 16 pixels, kept as height -16,
    // where the minus sign marks the derived value.
    s.Font.SetSize(12);
    s.Tuning.CellAdjustW = 2;
    s.Tuning.CellAdjustH = -3;
    s.Tuning.GlyphOffsetX = 1;
    s.Tuning.GlyphOffsetY = -2;
    s.Tuning.GlyphCentreX = true;
    s.Tuning.GlyphCentreY = false;
    s.Tuning.SlashedZero = true;
    // One line of the file feeds all three fields, so they must agree here or a round trip could
    // not restore them. The two dim fields below share a line in the same way.
    s.FontColourItem = s.DefaultFore = s.ForeColour = 3;
    s.DimItem = s.DimMode = 2;
    s.BellVolume = 80;
    // Gives each entry its own colour, from 0x010203 for entry 0 to 0x102030 for entry 15, so an
    // entry read into the wrong slot shows up.
    for (int i = 0; i < 16; ++i) s.Palette[i] = ColourValue(0x010203 * (i + 1));
    return s;
}

// Splits text at CR LF and drops the terminators. Each line, the last one included, must end in CR
// LF, as ConfigText writes it. An empty line is kept as an empty string, so positions stay true to
// the file. Index i holds file line i + 1.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        out.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

// Puts back the CR LF that Lines removed, after the last line too. A count below the number of
// lines gives a file cut short at a line boundary: 17 keeps the header through the bell volume and
// leaves out the whole palette.
std::string Join(const std::vector<std::string>& lines, size_t count = SIZE_MAX) {
    std::string out;
    for (size_t i = 0; i < lines.size() && i < count; ++i) out += lines[i] + "\r\n";
    return out;
}

// Line n (1-based) of the sample file replaced.
std::string SampleWith(int n, const std::string& text) {
    // The index is not checked, so n must lie between 1 and 33.
    auto lines = Lines(ConfigText(Sample()));
    lines[n - 1] = text;
    return Join(lines);
}

// Each row gives the two environment values, the password database's home and the path expected
// from them. A null pointer stands for an unset variable. A trailing slash on a folder must not be
// doubled in the result.
TEST(ConfigFilePath, FollowsXdgConfigHomeElseHomeElseThePasswordDatabase) {
    struct Case {
        const char *xdg, *home, *account, *path;
    } cases[] = {
        {"/x/conf", "/home/u", "/pw", "/x/conf/Pelmora64/Pelmora64.cfg"},
        {"/x/conf/", "/home/u", "/pw", "/x/conf/Pelmora64/Pelmora64.cfg"},
        {nullptr, "/home/u", "/pw", "/home/u/.config/Pelmora64/Pelmora64.cfg"},
        {"", "/home/u/", "/pw", "/home/u/.config/Pelmora64/Pelmora64.cfg"},
        // A relative XDG_CONFIG_HOME is not a configuration folder.
        {"conf", "/home/u", "/pw", "/home/u/.config/Pelmora64/Pelmora64.cfg"},
        // HOME unset, empty or relative: the password database's home.
        {nullptr, nullptr, "/pw", "/pw/.config/Pelmora64/Pelmora64.cfg"},
        {nullptr, "", "/pw", "/pw/.config/Pelmora64/Pelmora64.cfg"},
        {"conf", "home/u", "/pw", "/pw/.config/Pelmora64/Pelmora64.cfg"},
        {"/x/conf", nullptr, "", "/x/conf/Pelmora64/Pelmora64.cfg"},
        // No home at all: no path, never "~" or one relative to the working folder.
        {nullptr, nullptr, "", ""},
        {"conf", "~", "pw", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConfigFilePath(c.xdg, c.home, c.account), c.path)
            << (c.xdg ? c.xdg : "unset") << " " << (c.home ? c.home : "unset") << " " << c.account;
    // The real account may have no home entry, so an empty answer is accepted, but a relative one
    // is not.
    const std::string account = AccountHome();
    EXPECT_TRUE(account.empty() || account[0] == '/') << account;
    // With both variables unset the account's home is the only source left, so the path is empty
    // exactly when that home is.
    EXPECT_EQ(ConfigFilePath(nullptr, nullptr, account).empty(), account.empty());
}

TEST(ConfigText, WritesTheThirtyThreeLinesWithCrLf) {
    Settings s = Sample();
    // White and pure red replace two sample entries to show the upper-case digits and the zero
    // padding: 0x0000ff has to come out as 0x0000FF.
    s.Palette[15] = 0xFFFFFF;
    s.Palette[1] = 0x0000ff;
    const std::string text = ConfigText(s);
    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 33u);
    // The header is seven characters, so nine take in its CR LF as well.
    EXPECT_EQ(text.substr(0, 9), "v5testB\r\n");
    EXPECT_EQ(lines[1], "/dev/ttyUSB1");
    EXPECT_EQ(lines[2], "115200");
    EXPECT_EQ(lines[3], "7-E-2");
    EXPECT_EQ(lines[4], "DejaVu Sans Mono");
    EXPECT_EQ(lines[5], "12");   // points ...
    EXPECT_EQ(lines[6], "-16");  // ... so the height is negative
    EXPECT_EQ(lines[7], "2");
    EXPECT_EQ(lines[8], "-3");
    EXPECT_EQ(lines[11], "1");
    EXPECT_EQ(lines[12], "0");
    EXPECT_EQ(lines[14], "3");
    EXPECT_EQ(lines[15], "2");
    EXPECT_EQ(lines[16], "80");
    // Palette entry i is at index 17 + i, so entry 0 is here and entry 15 is at index 32.
    EXPECT_EQ(lines[17], "0x010203");
    EXPECT_EQ(lines[18], "0x0000FF");  // at least six upper-case digits
    EXPECT_EQ(lines[32], "0xFFFFFF");
    // Lines drops the terminators and Join adds one to each line, so equal sizes show that the
    // last line is terminated too.
    EXPECT_EQ(text.size(), Join(lines).size());
}

TEST(LoadConfig, RoundTripRestoresEverySetting) {
    // The second pass chooses the font by pixel height. SetHeight(16) stores height 16 and size
    // -12, so the positive number moves from the size line to the height line and the reader has
    // to recover the unit from the signs.
    for (bool byPixels : {false, true}) {
        Settings written = Sample();
        if (byPixels) written.Font.SetHeight(16);
        Settings read;
        ASSERT_TRUE(LoadConfigText(ConfigText(written), read));
        EXPECT_EQ(read.SavedPort, written.SavedPort);
        EXPECT_EQ(read.SavedBaud, written.SavedBaud);
        EXPECT_EQ(read.SavedFrame, written.SavedFrame);
        EXPECT_EQ(read.Font, written.Font);
        EXPECT_EQ(read.Font.ByPoints(), !byPixels);
        EXPECT_EQ(read.Font.Chosen(), byPixels ? 16 : 12);
        EXPECT_EQ(read.Tuning.CellAdjustW, 2);
        EXPECT_EQ(read.Tuning.CellAdjustH, -3);
        EXPECT_EQ(read.Tuning.GlyphOffsetX, 1);
        EXPECT_EQ(read.Tuning.GlyphOffsetY, -2);
        EXPECT_TRUE(read.Tuning.GlyphCentreX);
        EXPECT_FALSE(read.Tuning.GlyphCentreY);
        EXPECT_TRUE(read.Tuning.SlashedZero);
        EXPECT_EQ(read.FontColourItem, 3);
        EXPECT_EQ(read.DefaultFore, 3);
        EXPECT_EQ(read.ForeColour, 3);
        EXPECT_EQ(read.DimItem, 2);
        EXPECT_EQ(read.DimMode, 2);
        EXPECT_EQ(read.BellVolume, 80);
        EXPECT_EQ(read.Palette, written.Palette);
        // Comparing the texts as well covers any saved value that the checks above do not name.
        EXPECT_EQ(ConfigText(read), ConfigText(written));
    }
}

TEST(LoadConfig, HeaderMustMatchExactly) {
    // The header gets none of the trimming that other text lines receive: one space before or
    // after it is enough to refuse the file.
    for (const char* header : {"v5testC", "V5testB", "v5testB ", " v5testB", "v5test", ""}) {
        Settings s;
        EXPECT_FALSE(LoadConfigText(SampleWith(1, header), s)) << header;
        // A refused header must leave the settings as they were built, unlike damage further down,
        // which keeps the lines already read.
        EXPECT_EQ(ConfigText(s), ConfigText(Settings{})) << "nothing at all is loaded";
    }
}

TEST(LoadConfig, TrimsTextLinesAndCutsTheFrame) {
    Settings s;
    auto lines = Lines(ConfigText(Sample()));
    // The control character goes together with the blanks around it, leaving only the device path.
    lines[1] = " \t/dev/ttyS0\x01  ";
    // Leading blanks must not count towards the cut, otherwise part of 8-N-1 itself would be lost.
    lines[3] = "  8-N-1-extra ";
    lines[4] = "\tDejaVu Sans Mono  ";
    lines[2] = " 9600 ";
    ASSERT_TRUE(LoadConfigText(Join(lines), s));
    EXPECT_EQ(s.SavedPort, "/dev/ttyS0");
    EXPECT_EQ(s.SavedFrame, "8-N-1");
    EXPECT_EQ(s.Font.name, "DejaVu Sans Mono");
    EXPECT_EQ(s.SavedBaud, 9600);
}

TEST(LoadConfig, ReadsLfAndCrEndedFilesToo) {
    std::string text = ConfigText(Sample());
    std::string lf, cr;
    // Dropping one of the two terminator characters gives the same 33 lines in LF form and then in
    // CR form.
    for (char c : text)
        if (c != '\r') lf += c;
    for (char c : text)
        if (c != '\n') cr += c;
    Settings a, b;
    EXPECT_TRUE(LoadConfigText(lf, a));
    EXPECT_TRUE(LoadConfigText(cr, b));
    // Saving what was read must give the CR LF text again, whatever line ending the input had.
    EXPECT_EQ(ConfigText(a), text);
    EXPECT_EQ(ConfigText(b), text);
}

TEST(LoadConfig, FileEndingAfterLine17KeepsAllButThePalette) {
    Settings s;
    // Seventeen lines end with the bell volume, just before the first palette entry.
    const std::string text = Join(Lines(ConfigText(Sample())), 17);
    RecordingDialogs dialogs;
    const std::string path = test::ScratchPath("short.cfg");
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the load opens it.
    std::ofstream(path, std::ios::binary) << text;
    // False says that the file was not complete, not that nothing was applied: the values checked
    // below come from it.
    EXPECT_FALSE(LoadStartupSettings({path, ""}, s, dialogs));
    EXPECT_EQ(s.SavedPort, "/dev/ttyUSB1");
    EXPECT_EQ(s.Font.name, "DejaVu Sans Mono");
    EXPECT_EQ(s.Font.Chosen(), 12);
    EXPECT_EQ(s.DefaultFore, 3);
    EXPECT_EQ(s.BellVolume, 80);
    EXPECT_EQ(s.Palette, kDefaultPalette);
    EXPECT_EQ(dialogs.count, 0) << "a damaged configuration is silent";
}

TEST(LoadConfig, StopsAtTheFirstDamagedLineKeepingWhatCameBefore) {
    Settings s;
    EXPECT_FALSE(LoadConfigText(SampleWith(9, "three"), s));
    EXPECT_EQ(s.Tuning.CellAdjustW, 2);   // line 8, before the damage
    EXPECT_EQ(s.Tuning.CellAdjustH, 0);   // line 9 itself
    EXPECT_EQ(s.Tuning.GlyphOffsetX, 0);  // after it
    EXPECT_FALSE(s.Tuning.SlashedZero);
    EXPECT_EQ(s.BellVolume, 50);

    Settings p;
    EXPECT_FALSE(LoadConfigText(SampleWith(25, "0xZZ"), p));
    EXPECT_EQ(p.BellVolume, 80);
    EXPECT_EQ(p.Palette[6], Sample().Palette[6]);  // line 24, read before the damage
    EXPECT_EQ(p.Palette[7], kDefaultPalette[7]);
}

TEST(LoadConfig, FontColourLine) {
    struct Case {
        const char* line;
        int item, fore;
        bool swap;
    } cases[] = {
        {"1", 1, 1, false}, {"7", 7, 7, false},  {"8", 8, 7, true},
        {"0", 7, 7, false},  // taken as 7, the menu untouched (it shows WHITE at start)
        {"9", 7, 7, false}, {"-2", 7, 7, false},
    };
    for (const Case& c : cases) {
        Settings s;
        ASSERT_TRUE(LoadConfigText(SampleWith(15, c.line), s)) << c.line;
        EXPECT_EQ(s.FontColourItem, c.item) << c.line;
        EXPECT_EQ(s.DefaultFore, c.fore) << c.line;
        EXPECT_EQ(s.ForeColour, c.fore) << c.line;
        EXPECT_EQ(s.SwapBW, c.swap) << c.line;
    }
    // A fresh Settings already has item 7, so the table cannot tell a menu left alone from one set
    // to 7. Starting from 2 can.
    Settings untouched;
    untouched.FontColourItem = 2;  // the menu's tick stays where it is for an unknown value
    ASSERT_TRUE(LoadConfigText(SampleWith(15, "12"), untouched));
    EXPECT_EQ(untouched.FontColourItem, 2);
}

// With the swap on, entries 0 and 15 are exchanged in memory but not in the file. Black saved as
// entry 0 is held as 0xFFFFFF after loading, and ConfigText has to undo that. Otherwise each save
// followed by a load would flip the two colours.
TEST(LoadConfig, SwapBWComplementsAndSavesTheRealPalette) {
    auto lines = Lines(ConfigText(Sample()));
    lines[14] = "8";
    lines[17] = "0x000000";
    lines[32] = "0xFFFFFF";
    Settings t;
    ASSERT_TRUE(LoadConfigText(Join(lines), t));
    EXPECT_TRUE(t.SwapBW);
    EXPECT_EQ(t.Palette[0], 0xFFFFFFu);
    EXPECT_EQ(t.Palette[15], 0x000000u);
    const auto again = Lines(ConfigText(t));
    EXPECT_EQ(again[14], "8");
    EXPECT_EQ(again[17], "0x000000");
    EXPECT_EQ(again[32], "0xFFFFFF");
}

TEST(LoadConfig, SwapReadBeforeADamagedPaletteSwapsTheDefaultPalette) {
    // Without this the next save would write white as entry 0 and black as entry 15.
    auto lines = Lines(ConfigText(Sample()));
    lines[14] = "8";
    const std::string path = test::ScratchPath("swapshort.cfg");
    std::ofstream(path, std::ios::binary) << Join(lines, 20);
    Settings s;
    RecordingDialogs dialogs;
    EXPECT_FALSE(LoadStartupSettings({path, ""}, s, dialogs));
    EXPECT_TRUE(s.SwapBW);
    // The file's own entry 0, 0x010203, is not expected here: after a failed load
    // LoadStartupSettings is to leave the default palette, with black and white exchanged.
    // LoadConfigText on its own keeps the entries read before the damage.
    EXPECT_EQ(s.Palette[0], 0xFFFFFFu);
    EXPECT_EQ(s.Palette[15], 0x000000u);
    const auto saved = Lines(ConfigText(s));
    EXPECT_EQ(saved[17], "0x000000");
    EXPECT_EQ(saved[32], "0xFFFFFF");
}

// Out-of-range numbers are corrected, not treated as damage, so each load succeeds. The bell
// volume is clamped to 0 through 100 and an unknown dim mode becomes 0. The three switches take
// the lowest bit: 3 is on, 2 is off, and -1 is on because its lowest bit is set. A plain non-zero
// test would turn 2 on.
TEST(LoadConfig, ClampsRangesAndTakesLowestBits) {
    struct Case {
        int line;
        const char* text;
        // A plain function pointer is enough because the lambdas below capture nothing.
        int (*get)(const Settings&);
        int want;
    } cases[] = {
        {17, "250", [](const Settings& s) { return s.BellVolume; }, 100},
        {17, "-3", [](const Settings& s) { return s.BellVolume; }, 0},
        {17, "100", [](const Settings& s) { return s.BellVolume; }, 100},
        {16, "5", [](const Settings& s) { return s.DimMode; }, 0},
        {16, "1", [](const Settings& s) { return s.DimMode; }, 1},
        {16, "5", [](const Settings& s) { return s.DimItem; }, 0},
        {12, "3", [](const Settings& s) { return int(s.Tuning.GlyphCentreX); }, 1},
        {13, "3", [](const Settings& s) { return int(s.Tuning.GlyphCentreY); }, 1},
        {14, "3", [](const Settings& s) { return int(s.Tuning.SlashedZero); }, 1},
        {14, "2", [](const Settings& s) { return int(s.Tuning.SlashedZero); }, 0},
        {12, "-1", [](const Settings& s) { return int(s.Tuning.GlyphCentreX); }, 1},
    };
    for (const Case& c : cases) {
        Settings s;
        ASSERT_TRUE(LoadConfigText(SampleWith(c.line, c.text), s)) << c.line << " " << c.text;
        EXPECT_EQ(c.get(s), c.want) << c.line << " " << c.text;
    }
}

TEST(LoadConfig, PaletteLiteralsInDecimalHexAndDollar) {
    for (const char* lit : {"16777215", "0xFFFFFF", "0xffffff", "$FFFFFF", "  0XFFFFFF  "}) {
        Settings s;
        ASSERT_TRUE(LoadConfigText(SampleWith(20, lit), s)) << lit;
        EXPECT_EQ(s.Palette[2], 0xFFFFFFu) << lit;
    }
    // Each of these ends the load: no digits, a prefix with nothing after it, hex digits without a
    // prefix, one above the largest colour, a negative number, and text left over after the
    // number.
    for (const char* lit : {"", "0x", "$", "FFFFFF", "0x1000000", "-1", "12 34", "0x12g"}) {
        Settings s;
        EXPECT_FALSE(LoadConfigText(SampleWith(20, lit), s)) << lit;
    }
}

// The larger of the two numbers is the chosen one in each row: 12 against -16 means points, -12
// against 16 means pixels. The last two rows have no negative number to mark the derived value.
// Equal numbers count as pixels, and 20 against 5 counts as 20 points.
TEST(LoadConfig, SizeAndHeightComeBackInTheUnitTheyWereChosenIn) {
    struct Case {
        const char* size;
        const char* height;
        bool points;
        int chosen;
    } cases[] = {{"12", "-16", true, 12},
                 {"-12", "16", false, 16},
                 {"9", "9", false, 9},
                 {"20", "5", true, 20}};
    for (const Case& c : cases) {
        auto lines = Lines(ConfigText(Sample()));
        lines[5] = c.size;
        lines[6] = c.height;
        Settings t;
        ASSERT_TRUE(LoadConfigText(Join(lines), t)) << c.size << " " << c.height;
        EXPECT_EQ(t.Font.ByPoints(), c.points) << c.size << " " << c.height;
        EXPECT_EQ(t.Font.Chosen(), c.chosen) << c.size << " " << c.height;
    }
}

// Unlike the clamped values, these end the load. The rows go past the limit of 99 in either
// direction, past what a 32-bit int can hold, or use a form such as 1e3 that is not a plain
// integer.
TEST(LoadConfig, AbsurdFontAndCellValuesAreDamagedLines) {
    struct Case {
        int line;
        const char* text;
    } cases[] = {
        {6, "2147483647"},  {7, "2147483647"}, {6, "100"}, {7, "0"},  // height 0 chosen
        {6, "99999999999"}, {8, "-500"},       {9, "500"}, {10, "-100"},
        {11, "100"},        {8, "2147483648"}, {3, "1e3"},
    };
    for (const Case& c : cases) {
        auto lines = Lines(ConfigText(Sample()));
        lines[c.line - 1] = c.text;
        // With the sample's size of 12 left in place, a height of 0 would be the smaller number
        // and so merely the derived one. A size of -12 makes 0 the chosen height.
        if (c.line == 7) lines[5] = "-12";  // so the height is the chosen number
        Settings s;
        EXPECT_FALSE(LoadConfigText(Join(lines), s)) << c.line << " " << c.text;
        EXPECT_EQ(s.BellVolume, 50) << "the load stops at line " << c.line;
        EXPECT_EQ(s.Font.Chosen(), c.line <= 7 ? kDefaultFontPixels : 12);
    }
    // Just inside the bounds.
    auto lines = Lines(ConfigText(Sample()));
    lines[5] = "99";
    lines[7] = "-99";
    lines[8] = "99";
    Settings s;
    EXPECT_TRUE(LoadConfigText(Join(lines), s));
}

class ConfigFileOnDisk : public testing::Test {
  protected:
    // The process id and the test name keep parallel runs apart. The folder is cleared but not
    // created, so a test that puts something in it first has to create it, while a save is
    // expected to create it by itself.
    void SetUp() override {
        dir = fs::path(testing::TempDir()) /
              ("cfg-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Binary mode keeps the CR LF pairs comparable. A file that cannot be opened gives an empty
    // string.
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir;
    RecordingDialogs dialogs;
};

TEST_F(ConfigFileOnDisk, SaveCreatesTheFoldersAndLoadReadsItBack) {
    const std::string path = (dir / "a" / "b" / "Pelmora64.cfg").string();
    SaveConfig(path, Sample(), dialogs);
    EXPECT_EQ(dialogs.count, 0) << dialogs.log;
    EXPECT_EQ(Read(path), ConfigText(Sample()));
    Settings s;
    EXPECT_TRUE(LoadConfig(path, s));
    EXPECT_EQ(ConfigText(s), ConfigText(Sample()));
    // Overwritten in place, with no temporary file left beside it.
    Settings other = Sample();
    other.BellVolume = 7;
    SaveConfig(path, other, dialogs);
    EXPECT_EQ(Read(path), ConfigText(other));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "a" / "b"), fs::directory_iterator()), 1);
}

TEST_F(ConfigFileOnDisk, MissingFileLoadsNothing) {
    Settings s;
    EXPECT_FALSE(LoadConfig((dir / "none.cfg").string(), s));
    EXPECT_EQ(ConfigText(s), ConfigText(Settings{}));
}

TEST_F(ConfigFileOnDisk, FolderThatCannotBeCreatedIsReported) {
    fs::create_directories(dir);
    // A regular file as a parent makes creating the folder fail for any user, root included, so no
    // permission bits are needed.
    std::ofstream(dir / "blocker") << "a file where the folder should be";
    const std::string path = (dir / "blocker" / "Pelmora64" / "Pelmora64.cfg").string();
    SaveConfig(path, Sample(), dialogs);
    // The message names the folder that could not be made, not the file inside it.
    EXPECT_EQ(dialogs.log, "\r      Failed to create config directory:      \r      " +
                               (dir / "blocker" / "Pelmora64").string() + "      \r\n");
}

TEST_F(ConfigFileOnDisk, WriteFailureIsReportedAndKeepsTheOldFile) {
    // A folder in the file's place cannot be replaced by the new file.
    const fs::path path = dir / "Pelmora64.cfg";
    // The inner folder makes the obstacle non-empty, so its survival can be checked after the
    // save.
    fs::create_directories(path / "inside");
    SaveConfig(path.string(), Sample(), dialogs);
    EXPECT_EQ(dialogs.log, "\r      Failed to write to config file:      \r      " + path.string() +
                               "      \r\n");
    EXPECT_TRUE(fs::is_directory(path / "inside"));
    // Only the obstructing folder itself may be left in the scratch folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "the temporary file is removed";
}

TEST_F(ConfigFileOnDisk, ControlCharactersInNamesCannotBreakTheFile) {
    Settings s = Sample();
    // Written as it stands, this name would take up two lines, and S0 would then be read as the
    // baud rate with everything after it one line late. The control characters have to be dropped
    // on saving. An intact palette shows that the later lines kept their places.
    s.SavedPort = "/dev/tty\r\nS0";
    const std::string path = (dir / "Pelmora64.cfg").string();
    SaveConfig(path, s, dialogs);
    Settings t;
    EXPECT_TRUE(LoadConfig(path, t));
    EXPECT_EQ(t.SavedPort, "/dev/ttyS0");
    EXPECT_EQ(t.Palette, s.Palette);
}

// The messages a save showed, run as an ordinary user.
std::string SaveAsUser(const fs::path& fixture, const std::string& path, const Settings& s,
                       rlim_t fileSizeLimit = RLIM_INFINITY) {
    // Root passes most permission checks, so the cases built on mode bits mean something only
    // under an ordinary user. The dialogs object lives inside the callback, and its log is what
    // comes back as the result.
    return test::AsOrdinaryUser(
        fixture,
        [&] {
            RecordingDialogs d;
            SaveConfig(path, s, d);
            return d.log;
        },
        fileSizeLimit);
}

mode_t Mode(const fs::path& p) {
    struct stat st {};
    // lstat describes a link itself instead of following it. Zero means that nothing is there: an
    // existing entry has its type bits set, so even a file of mode 000 gives a non-zero value.
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
}

size_t Entries(const fs::path& dir) {
    // Directory iteration leaves out the dot entries, so an empty folder counts as 0.
    return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Each row builds a folder layout, saves the sample as an ordinary user, and then checks the
// message, the content, the mode, the links and the number of entries left. A replaced file must
// keep its mode and a link must stay a link. A file the user cannot read or write must not be
// replaced, even where the folder's permissions would allow it.
TEST_F(ConfigFileOnDisk, SavePathTable) {
    const std::string old = "v5testB\r\nthe user's own file\r\n";
    const std::string written = ConfigText(Sample());
    struct Case {
        const char* name;
        // Makes the fixture under `conf` (the folder of the path saved to) and `dots`.
        std::function<void(const fs::path& conf, const fs::path& dots)> make;
        bool saved;  // else the message, and nothing changed
        fs::path (*target)(const fs::path& conf, const fs::path& dots);  // what is written
        mode_t mode;         // the target's permission bits afterwards
        size_t confEntries;  // no temporary file left behind
    };
    auto cfgIn = [](const fs::path& conf, const fs::path&) { return conf / "Pelmora64.cfg"; };
    auto dotsCfg = [](const fs::path&, const fs::path& dots) { return dots / "Pelmora64.cfg"; };
    // The mode is set after writing, since a file already at 0 or 0444 could not be opened for
    // writing by an ordinary user. chmod also sets the bits exactly, without the umask.
    auto file = [&](const fs::path& p, mode_t mode) {
        std::ofstream(p, std::ios::binary) << old;
        ::chmod(p.c_str(), mode);
    };
    const Case cases[] = {
        {"a plain file keeps its mode", [&](auto& c, auto&) { file(c / "Pelmora64.cfg", 0600); },
         true, cfgIn, 0600, 1},
        {"a symlinked file: the target updated, the link kept, the mode kept",
         [&](auto& c, auto& d) {
             file(d / "Pelmora64.cfg", 0640);
             // A relative link is resolved from the folder that holds it, here conf, hence the
             // step up to reach dots.
             fs::create_symlink("../dots/Pelmora64.cfg", c / "Pelmora64.cfg");
         },
         true, dotsCfg, 0640, 1},
        {"a link to a link to a file not there yet",
         [&](auto& c, auto& d) {
             // The path leads through dots/hop to dots/Pelmora64.cfg, which does not exist. The
             // save has to follow both links and create that file. Its mode is 0666 less the umask
             // of 022, which is 0644.
             fs::create_symlink(d / "hop", c / "Pelmora64.cfg");
             fs::create_symlink("Pelmora64.cfg", d / "hop");
         },
         true, dotsCfg, 0644, 1},
        {"mode 000: could not be read, so it is not replaced",
         [&](auto& c, auto&) { file(c / "Pelmora64.cfg", 0); }, false, cfgIn, 0, 1},
        {"mode 444: read-only, so it is not replaced",
         [&](auto& c, auto&) { file(c / "Pelmora64.cfg", 0444); }, false, cfgIn, 0444, 1},
        {"a read-only folder with a writable file: written in place",
         [&](auto& c, auto&) {
             // The file has to be made before its folder loses write permission. After that no
             // temporary file can be created beside it, so writing into the existing file is the
             // only way left.
             file(c / "Pelmora64.cfg", 0620);
             ::chmod(c.c_str(), 0555);
         },
         true, cfgIn, 0620, 1},
        {"a read-only folder without the file", [&](auto& c, auto&) { ::chmod(c.c_str(), 0555); },
         false, cfgIn, 0, 0},
        {"a FIFO is no file and is not replaced",
         [&](auto& c, auto&) { ::mkfifo((c / "Pelmora64.cfg").c_str(), 0644); }, false, cfgIn, 0644,
         1},
    };
    ::umask(022);
    for (const Case& c : cases) {
        fs::remove_all(dir);
        const fs::path conf = dir / "conf", dots = dir / "dots";
        fs::create_directories(conf);
        fs::create_directories(dots);
        c.make(conf, dots);
        const fs::path target = c.target(conf, dots);
        // Taken before the save, so that the checks below can tell a file that was kept from one
        // newly created.
        const bool existed = Mode(target) != 0;
        const bool fifo = existed && S_ISFIFO(Mode(target));
        // The folder is made writable again straight after the save, because the next round's
        // remove_all has to delete what is in it.
        const std::string log = SaveAsUser(dir, (conf / "Pelmora64.cfg").string(), Sample());
        ::chmod(conf.c_str(), 0755);
        if (c.saved) {
            EXPECT_EQ(log, "") << c.name;
            EXPECT_EQ(Read(target), written) << c.name;
        } else {
            EXPECT_EQ(log, "\r      Failed to write to config file:      \r      " +
                               (conf / "Pelmora64.cfg").string() + "      \r\n")
                << c.name;
            // Opening a FIFO for reading would wait for a writer, so its content is not read.
            if (existed && !fifo) {
                EXPECT_EQ(Read(target), old) << c.name;
            }
            // A refused save must neither remove the old entry nor leave a new one.
            EXPECT_EQ(existed, fs::exists(fs::symlink_status(target))) << c.name;
        }
        if (fifo) {
            EXPECT_TRUE(S_ISFIFO(Mode(target))) << c.name;
        }
        // A refused save with no earlier file leaves nothing whose mode could be compared.
        if (existed || c.saved) {
            EXPECT_EQ(Mode(target) & 07777, c.mode) << c.name;
        }
        if (target.parent_path() == dots) {
            EXPECT_TRUE(fs::is_symlink(conf / "Pelmora64.cfg")) << c.name << ": the link stays";
        }
        EXPECT_EQ(Entries(conf), c.confEntries) << c.name;
        // The dots folder holds the target if the row writes there, plus the middle link if the
        // row made one: 2 for the double link, 1 for the single link, 0 otherwise.
        EXPECT_EQ(Entries(dots),
                  size_t(target.parent_path() == dots) + size_t(fs::is_symlink(dots / "hop")))
            << c.name;
    }
}

TEST_F(ConfigFileOnDisk, AFullDiskUnderAReadOnlyFolderKeepsTheOldFileWhole) {
    // Written in place, the longer new text would stop where the disk is full, leaving the
    // start of the new file on the end of the old one.
    const fs::path conf = dir / "conf", path = conf / "Pelmora64.cfg";
    fs::create_directories(conf);
    const std::string old = "v5testB\r\nshort\r\n";
    std::ofstream(path, std::ios::binary) << old;
    ::chmod(path.c_str(), 0600);
    ::chmod(conf.c_str(), 0555);
    // The size limit plays the part of the full disk. It equals the old file's 16 bytes, so the
    // longer sample text cannot fit, while the old content still can.
    const std::string log = SaveAsUser(dir, path.string(), Sample(), rlim_t(old.size()));
    ::chmod(conf.c_str(), 0755);
    EXPECT_EQ(log, "\r      Failed to write to config file:      \r      " + path.string() +
                       "      \r\n");
    EXPECT_EQ(Read(path), old);
    EXPECT_EQ(Entries(conf), 1u);
}

TEST_F(ConfigFileOnDisk, AReadOnlyFileIsKeptWhoeverRunsTheProgram) {
    // In this process: as root too, whom the permission bits alone would not stop.
    fs::create_directories(dir);
    const fs::path path = dir / "Pelmora64.cfg";
    std::ofstream(path) << "v5testB\r\nmine\r\n";
    ::chmod(path.c_str(), 0444);
    SaveConfig(path.string(), Sample(), dialogs);
    EXPECT_EQ(dialogs.count, 1) << "Failed to write to config file";
    EXPECT_EQ(Read(path), "v5testB\r\nmine\r\n");
    EXPECT_EQ(Mode(path) & 07777, 0444u);
}

TEST_F(ConfigFileOnDisk, AFifoIsReadAsNoFileAtOnce) {
    fs::create_directories(dir);
    const fs::path fifo = dir / "Pelmora64.cfg";
    // Without the FIFO the load below would fail merely because the file is missing and prove
    // nothing, so the test stops here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ::alarm(10);  // a reader that waits for a writer fails here instead of hanging
    Settings s;
    EXPECT_FALSE(LoadConfig(fifo.string(), s));
    ::alarm(0);
    EXPECT_EQ(ConfigText(s), ConfigText(Settings{}));
}

TEST_F(ConfigFileOnDisk, NoHomeSavesNothingAndSaysSoOnceOnStandardError) {
    testing::internal::CaptureStderr();
    // An empty path is what ConfigFilePath gives when no home is known.
    SaveConfig("", Sample(), dialogs);
    // The whole captured output is compared, so a repeated message would fail as well.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Pelmora64: no home folder, so the settings are not saved\n");
    EXPECT_EQ(dialogs.count, 0);
}

}  // namespace
}  // namespace pelmora
