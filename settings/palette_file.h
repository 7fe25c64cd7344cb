// The optional palette file, in the configuration folder or next to the program: 16 colour values,
// one a line, each perhaps followed by a space and a comment. Only ever read.
#pragma once

#include <string>
#include <string_view>

#include "core/host.h"
#include "core/palette.h"

namespace pelmora {

inline constexpr std::string_view kPaletteFileError =
    "\r      Error reading .PAL file, using default VT palette      \r";

// The palette file's name in the configuration folder.
inline constexpr std::string_view kPaletteFileName = "pelmora64.pal";

// The program's path with ".pal" in place of its extension, or appended when it has none.
std::string PaletteBesideProgram(const std::string& exePath);

// The file start-up reads: kPaletteFileName in the configuration file's folder when a regular
// file is there (a user cannot put one beside an installed program), else the one beside the
// program. An empty configuration path (no home) leaves only the latter.
std::string PaletteFilePath(const std::string& configFilePath, const std::string& exePath);

// The 16 entries as the file gives them (real colours, no swap); false when the text ends
// before 16 entries or a value is not a colour.
bool ReadPaletteText(std::string_view text, PaletteColours& palette);

// Start-up's reading: a missing file changes nothing. A file that cannot be read or is
// rejected gives the default palette and the one message. `swapBW` complements entries 0 and
// 15 either way. True when the palette came from the file.
bool LoadPaletteFile(const std::string& path, bool swapBW, PaletteColours& palette,
                     Dialogs& dialogs);

}  // namespace pelmora
