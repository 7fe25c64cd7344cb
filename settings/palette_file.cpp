/*
 * Finds the palette file and turns its text into 16 colours. PaletteFilePath picks the path, and
 * LoadPaletteFile reads the whole file and hands its text to ReadPaletteText. File system checks
 * take an error code, so a failing check counts as no file instead of throwing.
 */
#include "settings/palette_file.h"

#include <filesystem>
#include <system_error>

#include "settings/text_lines.h"

namespace pelmora {

std::string PaletteBesideProgram(const std::string& exePath) {
    std::filesystem::path p(exePath);
    p.replace_extension(".pal");
    return p.string();
}

std::string PaletteFilePath(const std::string& configFilePath, const std::string& exePath) {
    if (!configFilePath.empty()) {
        const std::filesystem::path own =
            std::filesystem::path(configFilePath).parent_path() / kPaletteFileName;
        std::error_code ec;
        if (std::filesystem::is_regular_file(own, ec)) return own.string();
    }
    return PaletteBesideProgram(exePath);
}

bool ReadPaletteText(std::string_view text, PaletteColours& palette) {
    LineReader in(text);
    // Filled apart from `palette`, so a text rejected at the tenth entry leaves the caller's
    // colours as they were.
    PaletteColours read{};
    for (ColourValue& entry : read) {
        std::string_view line;
        if (!in.Next(line)) return false;
        if (line.empty() && !in.Next(line)) return false;  // one empty line may come first
        // With no space in the line, find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find(' '));             // a comment may follow a space
        int64_t v;
        if (!ParseIntLiteral(line, v) || v < 0 || v > int64_t(kWhiteColour)) return false;
        entry = ColourValue(v);
    }
    palette = read;
    return true;
}

bool LoadPaletteFile(const std::string& path, bool swapBW, PaletteColours& palette,
                     Dialogs& dialogs) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;
    std::string text;
    bool ok = ReadWholeFile(path, text) && ReadPaletteText(text, palette);
    if (!ok) palette = kDefaultPalette;
    // Comes after the fallback, so the default palette is swapped too, and before the message, so
    // the colours are settled when it shows.
    if (swapBW) SwapBlackWhite(palette);
    if (!ok) dialogs.ShowMessage(kPaletteFileError);
    return ok;
}

}  // namespace pelmora
