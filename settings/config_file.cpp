/*
 * Finds the settings file, reads it and writes it back. The file is plain text with one value per
 * line and no keys, so LoadConfigText must read the lines in exactly the order in which ConfigText
 * writes them. Loading stops at the first line it cannot accept, and the settings read before that
 * line stay changed. Saving follows links to the real file, makes its folder, and then replaces
 * the file or, where the folder forbids that, overwrites it.
 */
#include "settings/config_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

#include "settings/replace_file.h"
#include "settings/text_lines.h"

namespace pelmora {

namespace {

// The range is tested in 64 bits before narrowing, so 3000000000 is refused instead of wrapping to
// a negative number. On failure v keeps its value.
bool ReadInt(LineReader& in, int32_t& v, int32_t lo = std::numeric_limits<int32_t>::min(),
             int32_t hi = std::numeric_limits<int32_t>::max()) {
    std::string_view line;
    int64_t n;
    if (!in.Next(line) || !ParseIntLiteral(Trim(line), n) || n < lo || n > hi) return false;
    v = int32_t(n);
    return true;
}

bool ReadText(LineReader& in, std::string& v, size_t maxChars) {
    std::string_view line;
    if (!in.Next(line)) return false;
    v = std::string(Trim(CutCharacters(Trim(line), maxChars)));  // no blank left at a cut
    return true;
}

// Only the lowest bit counts: 2 reads as false, 3 and -1 as true.
bool ReadFlag(LineReader& in, bool& v) {
    int32_t n;
    if (!ReadInt(in, n)) return false;
    v = (n & 1) != 0;
    return true;
}

// Control characters would break the file into other lines.
std::string OneLine(std::string_view s) {
    std::string out;
    // Compared as unsigned, since bytes from 0x80 up would be negative in a signed char and UTF-8
    // names would lose them.
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    return out;
}

std::string Line(std::string_view s) {
    return std::string(s) + "\r\n";
}
std::string Line(int64_t v) {
    return std::to_string(v) + "\r\n";
}
std::string ColourLine(ColourValue c) {
    char buf[16];
    // Padded to six digits: 255 becomes 0x0000FF. Even eight digits fit the buffer.
    std::snprintf(buf, sizeof buf, "0x%.6X\r\n", unsigned(c));
    return buf;
}

void ShowFailure(Dialogs& dialogs, std::string_view what, const std::string& path) {
    dialogs.ShowMessage(std::string("\r      ") + std::string(what) + "      \r      " + path +
                        "      \r");
}

// Overwrites the file itself: for a folder that takes no new file.
bool WriteInPlace(const std::string& path, const std::string& bytes) {
    // Opened without O_TRUNC, so the old text survives until the checks below have passed.
    // O_NONBLOCK keeps a FIFO at this path from hanging the program before it is refused as not a
    // regular file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // The room is taken before the first byte is written: a full disk then leaves the old
    // file whole instead of the start of the new one over it.
    bool ok =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        (off_t(bytes.size()) <= st.st_size || ::posix_fallocate(fd, 0, off_t(bytes.size())) == 0) &&
        WriteWhole(fd, bytes) && ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0;
    // Some file systems report a failed write only at close, so its result counts; it stands first
    // so that it runs even after a failure.
    ok = ::close(fd) == 0 && ok;
    return ok;
}

// Whether the existing file may be replaced: a regular file that this user can both read and
// write, and that has a write bit at all (root could write a file its owner made read-only).
// A file that failed to be read at start-up is thus never overwritten with the defaults, and a
// read-only one is never replaced behind the user's back.
bool MayReplace(const std::string& path, const struct stat& st) {
    // AT_EACCESS asks for the effective user, the one open goes by; the default would ask for the
    // real one.
    return S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0 &&
           ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
}

}  // namespace

// The palette in memory is swapped whenever SwapBW is set, so the defaults must be swapped too.
void UseDefaultPalette(Settings& s) {
    s.Palette = kDefaultPalette;
    if (s.SwapBW) SwapBlackWhite(s.Palette);
}

std::string AccountHome() {
    // sysconf gives -1 when there is no fixed limit, and the buffer then starts at 16384 bytes.
    // Each ERANGE doubles it, up to 1 MiB.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buf(size > 0 ? size_t(size) : 16384, '\0');
    struct passwd pw {};
    struct passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == ERANGE &&
           buf.size() < (1u << 20))
        buf.resize(buf.size() * 2);
    // No entry leaves found null. A relative folder is refused because it would depend on the
    // current directory.
    if (!found || !found->pw_dir || found->pw_dir[0] != '/') return "";
    return found->pw_dir;
}

// The first absolute folder wins; a relative one is passed over like a missing one. With no XDG
// folder, home "/home/u/" and title "T" give "/home/u/.config/T/T.cfg". An empty result means
// there is no place for the file.
std::string ConfigFilePath(const char* xdgConfigHome, const char* home,
                           std::string_view accountHome, std::string_view title) {
    const std::string t(title);
    auto folder = [](std::string_view p) {
        while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
        return std::string(p);
    };
    std::string base;
    if (xdgConfigHome && xdgConfigHome[0] == '/')
        base = folder(xdgConfigHome);
    else if (home && home[0] == '/')
        base = folder(home) + "/.config";
    else if (!accountHome.empty() && accountHome[0] == '/')
        base = folder(accountHome) + "/.config";
    else
        return "";
    if (base == "/") base.clear();  // no "//" after the root
    return base + "/" + t + "/" + t + ".cfg";
}

// Renaming a new file over a link would replace the link and leave the file behind it old, so
// saving works on the link's end. A link to a missing file resolves to that missing path, and the
// file is then created there.
std::string ResolveLinks(const std::string& path) {
    std::filesystem::path p(path);
    for (int hops = 0; hops < 40; ++hops) {  // the kernel's own limit on a chain of links
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::error_code ec;
        const std::filesystem::path to = std::filesystem::read_symlink(p, ec);
        if (ec) break;
        // A relative link counts from the folder that holds it: "/a/t.cfg" pointing to "x/t.cfg"
        // gives "/a/x/t.cfg".
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p.lexically_normal().string();
}

bool LoadConfigText(std::string_view text, Settings& s) {
    LineReader in(text);
    std::string_view line;
    if (!in.Next(line) || line != kConfigHeader) return false;

    if (!ReadText(in, s.SavedPort, std::numeric_limits<size_t>::max())) return false;
    if (!ReadInt(in, s.SavedBaud)) return false;
    if (!ReadText(in, s.SavedFrame, 5)) return false;
    if (!ReadText(in, s.Font.name, kMaxFontName)) return false;

    int32_t size, height;
    if (!ReadInt(in, size) || !ReadInt(in, height)) return false;
    // The larger of the two numbers decides which one sets the font: 10 and -13 set the size to
    // 10, -10 and 13 set the height to 13. Equal numbers go by height.
    const bool byPoints = size > height;
    const int32_t chosen = byPoints ? size : height;
    if (chosen < 1 || chosen > kMaxFontUnits) return false;  // no font could be that size
    if (byPoints)
        s.Font.SetSize(size);
    else
        s.Font.SetHeight(height);

    // A tuning value out of range rejects the file, whereas the colour choice, dim mode and volume
    // further down fall back or are clamped.
    if (!ReadInt(in, s.Tuning.CellAdjustW, -kMaxCellTuning, kMaxCellTuning)) return false;
    if (!ReadInt(in, s.Tuning.CellAdjustH, -kMaxCellTuning, kMaxCellTuning)) return false;
    if (!ReadInt(in, s.Tuning.GlyphOffsetX, -kMaxCellTuning, kMaxCellTuning)) return false;
    if (!ReadInt(in, s.Tuning.GlyphOffsetY, -kMaxCellTuning, kMaxCellTuning)) return false;
    if (!ReadFlag(in, s.Tuning.GlyphCentreX) || !ReadFlag(in, s.Tuning.GlyphCentreY) ||
        !ReadFlag(in, s.Tuning.SlashedZero))
        return false;

    int32_t n;
    if (!ReadInt(in, n)) return false;
    // 8 stands for colour 7 with the swap. A number outside 1 to 8 counts as colour 7 and leaves
    // FontColourItem as it was. SwapBW is set here but not cleared, so an s that comes in with it
    // true keeps it.
    if (n >= 1 && n <= 8) {
        s.FontColourItem = n;
        if (n == 8) s.SwapBW = true;
    } else {
        n = 7;
    }
    s.DefaultFore = s.ForeColour = std::min(n, 7);

    if (!ReadInt(in, n)) return false;
    if (n >= 0 && n <= 2)
        s.DimItem = n;
    else
        n = 0;
    s.DimMode = n;

    if (!ReadInt(in, n)) return false;
    s.BellVolume = std::clamp(n, 0, 100);

    for (int i = 0; i < 16; ++i) {
        int32_t c;
        if (!ReadInt(in, c, 0, int32_t(kWhiteColour))) return false;
        s.Palette[i] = ColourValue(c);
    }
    // The file holds the real colours, so the swap is applied once all 16 are in.
    if (s.SwapBW) SwapBlackWhite(s.Palette);
    return true;
}

bool LoadConfig(const std::string& path, Settings& s) {
    std::string text;
    return ReadWholeFile(path, text) && LoadConfigText(text, s);
}

// Tells a file that exists but cannot be read from one that is missing, which LoadConfig does not.
// A readable file with bad contents is not unreadable here.
bool ConfigUnreadable(const std::string& path) {
    struct stat st {};
    std::string text;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !ReadWholeFile(path, text);
}

std::string ConfigText(const Settings& s) {
    std::string out = Line(kConfigHeader);
    out += Line(OneLine(s.SavedPort));
    out += Line(s.SavedBaud);
    out += Line(OneLine(s.SavedFrame));
    out += Line(OneLine(s.Font.name));
    out += Line(s.Font.size);
    out += Line(s.Font.height);
    out += Line(s.Tuning.CellAdjustW);
    out += Line(s.Tuning.CellAdjustH);
    out += Line(s.Tuning.GlyphOffsetX);
    out += Line(s.Tuning.GlyphOffsetY);
    out += Line(s.Tuning.GlyphCentreX ? 1 : 0);
    out += Line(s.Tuning.GlyphCentreY ? 1 : 0);
    out += Line(s.Tuning.SlashedZero ? 1 : 0);
    // One number carries two settings: 8 for the swap, otherwise the colour.
    out += Line(s.SwapBW ? 8 : s.DefaultFore);
    out += Line(s.DimMode);
    out += Line(s.BellVolume);
    // Swapped back on a copy, since the settings stay in use after saving.
    PaletteColours real = s.Palette;
    if (s.SwapBW) SwapBlackWhite(real);
    for (ColourValue c : real) out += ColourLine(c);
    return out;
}

void SaveConfig(const std::string& path, const Settings& s, Dialogs& dialogs, bool keep) {
    if (path.empty()) {
        std::fputs("Pelmora64: no home folder, so the settings are not saved\n", stderr);
        return;
    }
    // With keep set the file is left untouched and the user is told that nothing was saved.
    if (keep) {
        ShowFailure(dialogs, "Failed to write to config file:", path);
        return;
    }
    const std::string target = ResolveLinks(path);
    std::string dir = std::filesystem::path(target).parent_path().string();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::error_code ec;
    if (!dir.empty()) {
        std::filesystem::create_directories(dir, ec);
        if (ec || !std::filesystem::is_directory(dir, ec)) {
            ShowFailure(dialogs, "Failed to create config directory:", dir);
            return;
        }
    }
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    bool ok;
    // errno is still the one from stat: only ENOENT proves there is no file, and any other error
    // could hide one. For an existing file, only a refusal of permission leads to writing in
    // place; after a failure such as a full disk the old file is left alone.
    if (!exists)
        ok = errno == ENOENT && ReplaceBeside(target, ConfigText(s), nullptr);
    else if (!MayReplace(target, st))
        ok = false;
    else
        ok = ReplaceBeside(target, ConfigText(s), &st) ||
             ((errno == EACCES || errno == EPERM) && WriteInPlace(target, ConfigText(s)));
    if (!ok) ShowFailure(dialogs, "Failed to write to config file:", path);
}

}  // namespace pelmora
