/*
 * Builds display texts and the bytes of a typed control string from the arguments alone; no state
 * is kept between calls. InformationText assembles its box from framed lines that end in CR and
 * uses FormatDuration for the link times. BuildDate and BuildTime reshape compiler strings by
 * fixed positions, so their input must have exactly that layout.
 */
#include "input/hot_key_texts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pelmora {

namespace {

constexpr std::string_view kPad = "      ";  // the six spaces that frame each message line

std::string Line(std::string_view text) {
    std::string s(kPad);
    s += text;
    s += kPad;
    s += '\r';
    return s;
}

}  // namespace

// The largest non-zero unit chooses the form, and fractions are cut, not rounded. 3723004 ms
// splits into h = 1, m = 2, s = 3 and gives "1h 02m 03s"; 1999 ms gives "1 second".
std::string FormatDuration(uint64_t ms) {
    const uint64_t d = ms / 86400000, h = ms % 86400000 / 3600000, m = ms % 3600000 / 60000,
                   s = ms % 60000 / 1000, r = ms % 1000;
    char buf[64];
    if (d >= 1)
        std::snprintf(buf, sizeof buf, "%llu %s, %.2lluh %.2llum %.2llus",
                      static_cast<unsigned long long>(d), d == 1 ? "day" : "days",
                      static_cast<unsigned long long>(h), static_cast<unsigned long long>(m),
                      static_cast<unsigned long long>(s));
    else if (h > 0)
        std::snprintf(buf, sizeof buf, "%lluh %.2llum %.2llus", static_cast<unsigned long long>(h),
                      static_cast<unsigned long long>(m), static_cast<unsigned long long>(s));
    else if (m > 0)
        std::snprintf(buf, sizeof buf, "%llum %.2llus", static_cast<unsigned long long>(m),
                      static_cast<unsigned long long>(s));
    else if (s == 1)
        return "1 second";
    else if (s > 1)
        return std::to_string(s) + " seconds";
    else
        return std::to_string(r) + " ms";
    return buf;
}

// Reads left to right, taking at most three digits per slash: "/0650" gives byte 65 and then a
// plain "0", and "/300" gives 300 % 256 = 44.
bool TranslateControlString(std::string_view t, std::string& r) {
    r.clear();
    size_t i = 0;
    while (i < t.size()) {
        if (t[i] != '/') {
            r += t[i++];
        } else if (i + 1 < t.size() && t[i + 1] == '/') {
            r += '/';
            i += 2;
        } else {
            size_t digits = 0;
            int value = 0;
            while (digits < 3 && i + 1 + digits < t.size() && t[i + 1 + digits] >= '0' &&
                   t[i + 1 + digits] <= '9')
                value = value * 10 + (t[i + 1 + digits++] - '0');
            if (digits == 0) {
                // Drops what was already translated, so the caller never gets half a string. A
                // lone slash at the very end also lands here.
                r.clear();
                return false;
            }
            r += char(uint8_t(value % 256));
            i += 1 + digits;
        }
    }
    return true;
}

// Expects 0 to 100, since a negative count would turn into a huge size_t. Volume 37 gives v = 7:
// seven bars and thirteen dashes.
std::string BellVolumeCaption(int volume) {
    const int v = volume / 5;
    return "BELL volume:\r" + std::string(size_t(v), '|') + std::string(size_t(20 - v), '-');
}

// The signs decide which unit leads: size 12 with height -16 reads "12 points   (16 px)", while
// size -12 with height 16 reads "16 pixels   (12 pt)".
std::string InformationText(const InformationFacts& f) {
    std::string s = "\r" + Line(f.fontName);
    // A font chosen in points has a height below its size (the height is kept negative).
    if (f.fontHeight < f.fontSize)
        s += Line(std::to_string(std::abs(f.fontSize)) + " points   (" +
                  std::to_string(std::abs(f.fontHeight)) + " px)");
    else
        s += Line(std::to_string(std::abs(f.fontHeight)) + " pixels   (" +
                  std::to_string(std::abs(f.fontSize)) + " pt)");
    s += "\r";
    s += Line("cell :  " + std::to_string(f.cellWidth) + " wide  x  " +
              std::to_string(f.cellHeight) + " high");
    if (f.linkOpen) {
        // A negative difference counts as zero. Tenths are cut, so 2345 ms shows as 2.3.
        const int64_t p = f.lastPasteMs > 0 ? f.lastPasteMs : 0;
        s += "\r" + Line("connected for " + FormatDuration(f.connectedFor));
        s += Line("last RxD was " + FormatDuration(f.sinceRx) + " ago");
        s += Line("last TxD was " + FormatDuration(f.sinceTx) + " ago");
        s += "\r" + Line("last paste took " + std::to_string(p / 1000) + "." +
                         std::to_string(p % 1000 / 100) + " seconds");
    }
    if (f.serverRunning)
        s += "\r" + Line("Console Server is Running") + Line("id = " + f.consoleRingName);
    else
        s += "\r" + Line("No Console Server Found");
    s += "\r" + Line("compiled :") + Line(f.buildDate + "  at  " + f.buildTime) +
         Line(std::to_string(f.pointerBits) + "-bit mode");
    return s;
}

std::string BuildDate(const char* date) {
    // __DATE__ is "Mmm dd yyyy", the day padded with a space.
    static constexpr const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // The offset in the packed names gives the month: "Mar" is found at 6, and 6 / 3 + 1 = 3. An
    // unknown name gives 00.
    const char* at = std::strstr(kMonths, std::string(date, 3).c_str());
    const int month = at ? int(at - kMonths) / 3 + 1 : 0;
    // atoi skips the padding space, so " 5" is read as 5 and printed as 05.
    const int day = std::atoi(date + 4);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4s/%02d/%02d", date + 7, month % 100, day % 100);
    return buf;
}

std::string BuildTime(const char* time) {
    return std::string(time, 8);  // already hh:mm:ss
}

}  // namespace pelmora
