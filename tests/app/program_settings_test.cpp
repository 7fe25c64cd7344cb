// The program's settings through the real configuration and palette files: a restart keeps
// them, the colour menus, and a new screen font rebuilding the screen around its cell.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/program.h"
#include "app/settings_files.h"
#include "settings/config_file.h"
#include "settings/palette_file.h"
#include "support/fake_clock.h"
#include "support/ordinary_user.h"
#include "support/program_fakes.h"
#include "support/program_rig.h"
#include "support/recording_dialogs.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// A font's "#" is half its pixel size wide and its pixel size high.
class FakeFonts final : public ScreenFonts {
  public:
    // Each opened description is logged, so a test can check what the program asked for. Halving
    // is integer division: 14 pixels give a 7 x 14 "#", and the floor of 1 keeps a one-pixel font
    // from having no width.
    ScreenFont Open(const FontDescription& font) override {
        opened.push_back(font);
        const int px = font.PixelSize();
        return {glyphs, std::max(1, px / 2), px};
    }
    BlockGlyphRasterizer glyphs;
    std::vector<FontDescription> opened;
};

// The shared program rig over the real configuration and palette files and fonts whose size
// the description gives.
struct Session : test::ProgramRig {
    // The base rig is built first, so its dialogs exist when files takes them. Start-up and first
    // activation both run here, so a test gets a program that has already loaded its settings.
    Session(const std::string& config, const std::string& palette = {})
        : files(dialogs), program(Built(config, palette)) {
        program.StartUp();
        program.Activate();
    }
    // Shutting down in the destructor saves the configuration while fonts and files still exist.
    // Tests that read the saved file therefore close the session's block first.
    ~Session() { program.ShutDown(); }
    // Runs inside the initialiser of program: the rig's fields must be set before Make() reads
    // them.
    Program& Built(const std::string& config, const std::string& palette) {
        withFonts = &fonts;
        withConfig = &files;
        configFilePath = config;
        paletteFilePath = palette;
        return Make();
    }
    Screen& screen() { return program.Term.screen; }

    FakeFonts fonts;
    SettingsFiles files;
    // Must stay declared after fonts and files: members are built in declaration order, and
    // Built() hands the addresses of both to the rig.
    Program& program;
};

class ProgramSettings : public ::testing::Test {
  protected:
    // The process id and test name keep runs side by side out of each other's folder. Only the
    // path of the configuration is put together here; its folder is left uncreated, which the
    // first-start test relies on.
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("progset-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        config = (dir / "Pelmora64" / "Pelmora64.cfg").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    // Binary mode keeps line ends exactly as given. The stream is a temporary, so the file is
    // flushed and closed before the call returns.
    void Write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    fs::path dir;
    std::string config;
};

// Starts from the program's current choice and sets size and cell adjustment. The point size goes
// in negated, and the restart test expects such a choice to come back as one made in pixels.
FontChoice Choice(Program& p, int pixels, int adjustW = 0, int adjustH = 0) {
    FontChoice c = p.FontChoiceFor(200, 200);
    c.name = "Mono";
    c.pixelHeight = pixels;
    c.pointSize = -PixelsToPoints(pixels, kScreenDpi);
    c.Tuning.CellAdjustW = adjustW;
    c.Tuning.CellAdjustH = adjustH;
    return c;
}

TEST_F(ProgramSettings, FirstStartUsesTheBuiltInFontAndSavesEverythingAtTheEnd) {
    {
        Session r(config);
        EXPECT_EQ(r.fonts.opened.at(0), FontDescription{});  // DejaVu Sans Mono, 14 pixels
        EXPECT_EQ(r.screen().CellWidth, 7);                  // the fake's "#" is 7 x 14
        EXPECT_EQ(r.screen().CellHeight, 14);
        EXPECT_EQ(r.screen().Palette, kDefaultPalette);
    }
    Settings s;
    EXPECT_TRUE(LoadConfig(config, s)) << "the folder is made and the file written at shut-down";
}

TEST_F(ProgramSettings, ARestartBringsBackFontColoursModesAndPalette) {
    {
        Session r(config);
        Program& p = r.program;
        p.SetFontColour(8);  // swap B/W
        p.SetDimmableText(2);
        r.screen().Palette[3] = 0x0A0B0C;
        p.Link.SavedPort = "/dev/ttyUSB3";
        p.Bell.BellVolume = 70;
        FontChoice c = Choice(p, 20, 2, -1);
        c.Tuning.SlashedZero = true;
        c.Tuning.GlyphCentreX = true;
        p.ApplyFontChoice(c);
    }
    Session again(config);
    Program& p = again.program;
    const Screen& s = again.screen();
    EXPECT_TRUE(s.SwapBW);
    EXPECT_EQ(p.FontColourItem, 8);
    EXPECT_EQ(s.DefaultFore, 7);
    EXPECT_EQ(s.Palette[0], 0xFFFFFFu);
    EXPECT_EQ(s.Palette[15], 0x000000u);
    EXPECT_EQ(s.Palette[3], 0x0A0B0Cu);
    EXPECT_EQ(s.DimMode, 2);
    EXPECT_EQ(p.DimItem, 2);
    EXPECT_EQ(p.Link.SavedPort, "/dev/ttyUSB3");
    EXPECT_EQ(p.Bell.BellVolume.load(), 70);
    EXPECT_EQ(p.Font.name, "Mono");
    EXPECT_FALSE(p.Font.ByPoints()) << "chosen in pixels, back in pixels";
    EXPECT_EQ(p.Font.Chosen(), 20);
    // The fake's "#" at 20 pixels is 10 x 20; the saved adjustments of 2 and -1 make the cell 12 x
    // 19, and the bitmap is checked against that 12.
    EXPECT_EQ(s.CellWidth, 10 + 2);
    EXPECT_EQ(s.CellHeight, 20 - 1);
    EXPECT_EQ(s.GlyphMap['0'], kSlashedZeroGlyph);
    EXPECT_TRUE(s.Tuning.GlyphCentreX);
    EXPECT_EQ(p.Term.graphics.bitmap.width, kCols * 12);
}

TEST_F(ProgramSettings, ADamagedFileKeepsWhatCameBeforeAndSwapsTheDefaultPalette) {
    Settings written;
    written.FontColourItem = 8;
    written.SwapBW = true;
    // A marker that must not turn up: the cut below removes the palette, so entry 0 has to come
    // from the default instead.
    written.Palette[0] = 0x111111;
    std::string text = ConfigText(written);
    text.resize(text.find("0x"));  // ends after line 17
    Write(config, text);
    {
        Session r(config);
        EXPECT_TRUE(r.screen().SwapBW);
        EXPECT_EQ(r.screen().Palette[0], 0xFFFFFFu);  // the default black, swapped
        EXPECT_EQ(r.screen().Palette[15], 0x000000u);
        EXPECT_EQ(r.dialogs.count, 0);
    }
    Settings saved;
    ASSERT_TRUE(LoadConfig(config, saved));
    // The first white and the last colour being at the same place means no earlier entry is white.
    // Had the swapped palette been written, entry 0 would be white and found first.
    EXPECT_EQ(ConfigText(saved).find("0xFFFFFF\r\n"), ConfigText(saved).rfind("0x"))
        << "the real palette is saved: white is the last entry";
}

// A file that could not be read at start-up holds settings the program never took: made
// readable during the run (its owner mends its mode), it is still left as it was at the end.
TEST_F(ProgramSettings, AFileUnreadableAtStartUpIsKeptThoughReadableByTheEnd) {
    Settings theirs;
    theirs.SavedPort = "/dev/ttyTheirs";
    Write(config, ConfigText(theirs));
    const std::string before = ConfigText(theirs);
    ::chmod(config.c_str(), 0200);
    // Root may read a file whatever its mode bits say, so mode 0200 would not stop the load if
    // this ran as root.
    const std::string log = test::AsOrdinaryUser(dir, [&] {
        Session r(config);
        ::chmod(config.c_str(), 0644);
        // Called by hand because the returned log is copied before the session's destructor runs;
        // the save's failure message would otherwise be missing from it.
        r.program.ShutDown();
        return r.dialogs.log;
    });
    EXPECT_NE(log.find("Failed to write to config file:"), std::string::npos) << log;
    std::ifstream in(config, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

TEST_F(ProgramSettings, PaletteFileOverridesTheConfigurationAndFollowsTheSwap) {
    Settings written;
    written.FontColourItem = 8;
    written.SwapBW = true;
    // While SwapBW is set the palette is held already swapped, so the sample has to match before
    // it is turned into text.
    SwapBlackWhite(written.Palette);
    Write(config, ConfigText(written));
    const std::string pal = (dir / "pelmora64.pal").string();
    std::string good;
    // Entries 0 and 15 are deliberately not each other's complement. That tells complementing each
    // one apart from exchanging the two, which would put 0x0000FF in entry 0; with plain black and
    // white both give the same result.
    for (int i = 0; i < 16; ++i) good += (i == 0 ? "0x010101" : "0x0000ff") + std::string(" c\n");
    Write(pal, good);
    {
        Session r(config, pal);
        EXPECT_EQ(r.screen().Palette[0], ComplementColour(0x010101));
        EXPECT_EQ(r.screen().Palette[15], ComplementColour(0x0000FF));
        EXPECT_EQ(r.screen().Palette[4], 0x0000FFu);
        EXPECT_EQ(r.dialogs.count, 0);
    }
    // One entry instead of sixteen makes the file bad. The default palette replaces it, still
    // swapped because the configuration has SwapBW on, so black in entry 0 shows as white.
    Write(pal, "0x000000\tblack\n");
    Session bad(config, pal);
    EXPECT_EQ(bad.screen().Palette[0], 0xFFFFFFu);
    EXPECT_EQ(bad.screen().Palette[4], kDefaultPalette[4]);
    EXPECT_EQ(bad.dialogs.log, std::string(kPaletteFileError) + "\n");
}

TEST_F(ProgramSettings, FontColourMenuSwapsThenRedRestoresTheRealColours) {
    Session r(config);
    Program& p = r.program;
    p.SetFontColour(8);
    EXPECT_EQ(r.screen().Palette[0], 0xFFFFFFu);
    p.SetFontColour(1);
    EXPECT_EQ(r.screen().Palette, kDefaultPalette);
    EXPECT_EQ(r.screen().DefaultFore, 1);
    EXPECT_EQ(r.screen().Attributes.ForeColour, 1);
    EXPECT_FALSE(r.screen().SwapBW);
    EXPECT_EQ(p.FontColourItem, 1);
    // An item outside the menu changes nothing: the choice stays at 1, as the dim item does for 5
    // below.
    p.SetFontColour(9);
    EXPECT_EQ(p.FontColourItem, 1);
    p.SetDimmableText(1);
    EXPECT_EQ(r.screen().DimMode, 1);
    p.SetDimmableText(5);
    EXPECT_EQ(p.DimItem, 1);
}

TEST_F(ProgramSettings, NewFontRebuildsTheScreenAroundItsCellKeepingTheAttributes) {
    Session r(config);
    Program& p = r.program;
    Screen& s = r.screen();
    s.WriteText("hello");
    s.Attributes.ForeColour = 3;
    // Set so that the check after the font change can show the graphics layer being hidden again.
    p.Term.graphics.Visible = true;
    // Drops the calls from start-up and activation, leaving just those of the font change.
    r.view.calls.clear();
    FontChoice c = Choice(p, 24);
    c.Tuning.SlashedZero = true;
    p.ApplyFontChoice(c);
    // The order matters: the timers are stopped before the window is resized and run again only
    // afterwards, so no tick falls in the middle of the rebuild.
    EXPECT_EQ(r.view.calls,
              (std::vector<std::string>{"StopTimers", "ResizeToCell", "StartTimers"}));
    EXPECT_TRUE(r.view.timersRunning);
    EXPECT_EQ(s.CellWidth, 12);
    EXPECT_EQ(s.CellHeight, 24);
    EXPECT_EQ(s.Layer().Width(), kCols * 12);
    EXPECT_EQ(p.Term.graphics.bitmap.height, kRows * 24);
    EXPECT_EQ(p.Status.Image1Width, kCols * 12);
    // The rebuild blanks the text and homes the cursor, while the colour set above survives.
    EXPECT_EQ(s.TextRow(1).substr(0, 5), "     ");
    EXPECT_EQ(s.CursorCol, 1);
    EXPECT_EQ(s.CursorRow, 1);
    EXPECT_EQ(s.Attributes.ForeColour, 3);
    EXPECT_FALSE(p.Term.graphics.Visible);
    EXPECT_EQ(s.GlyphMap['0'], kSlashedZeroGlyph);
    EXPECT_EQ(p.Term.Compose().width, kCols * 12);

    c.Tuning.SlashedZero = false;
    c.Tuning.CellAdjustH = -39;  // a cell that would have no height
    // With the adjustment, 8 - 39 is -31, and the height is held at 1. The width is 8 / 2 = 4. The
    // point size still belongs to 24 pixels, so the result also shows that the pixel height
    // decides.
    c.pixelHeight = 8;
    p.ApplyFontChoice(c);
    EXPECT_EQ(s.GlyphMap['0'], u'0');
    EXPECT_EQ(s.CellHeight, 1);
    EXPECT_EQ(s.CellWidth, 4);
}

}  // namespace
}  // namespace pelmora
