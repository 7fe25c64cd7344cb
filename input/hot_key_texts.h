// The texts the hot-key commands build: durations, the control-string translation, the
// bell-volume bar and the information box.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora {

// "1 day, 00h 00m 00s", "2h 05m 09s", "1m 00s", "1 second", "59 seconds", "999 ms".
std::string FormatDuration(uint64_t ms);

// "/ddd" (1 to 3 digits, modulo 256) becomes that byte, "//" one "/", anything else stays.
// False, with r empty, when a "/" is followed by no digit: nothing may be sent then.
bool TranslateControlString(std::string_view t, std::string& r);

// "BELL volume:\r" and a bar of 20 characters, one "|" per 5 %.
std::string BellVolumeCaption(int volume);

// What the information box reports, gathered by the caller at the moment it is asked for.
struct InformationFacts {
    std::string fontName;
    int fontSize = 0;    // points; negative where the font was chosen in pixels
    int fontHeight = 0;  // pixels; negative where the font was chosen in points
    int cellWidth = 0;
    int cellHeight = 0;
    bool linkOpen = false;
    uint64_t connectedFor = 0, sinceRx = 0, sinceTx = 0;  // ms
    int64_t lastPasteMs = 0;                              // PasteLastTime - PasteStartTime
    bool serverRunning = false;
    std::string consoleRingName;
    std::string buildDate;  // yyyy/mm/dd
    std::string buildTime;  // hh:nn:ss
    int pointerBits = int(sizeof(void*) * 8);
};
std::string InformationText(const InformationFacts& f);

// The build's date and time in the box's forms, from the compiler's __DATE__ and __TIME__.
std::string BuildDate(const char* date = __DATE__);
std::string BuildTime(const char* time = __TIME__);

}  // namespace pelmora
