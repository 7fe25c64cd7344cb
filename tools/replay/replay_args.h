// pelmora-replay's command line: every option read strictly and checked together, and the
// files it names checked, before anything is connected or read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora::replay {

// One scripted action on a live port, carried out when the one before it has ended.
struct Action {
    enum Kind { Type, Press, Paste, File, Log, Wait } kind;
    std::string arg;
    uint32_t ms = 0;  // for Wait
};

struct Options {
    std::string input;  // the capture; empty with inputGiven false or "-": standard input
    bool inputGiven = false;
    std::string png;
    std::string gfxPng;
    std::string traceRx;     // the received-data trace, in ANSI colours
    std::string traceCodes;  // the escape-sequence and graphics-command trace
    std::string config;      // the user's settings, read as start-up reads them; never written
    std::string palette;     // a palette file, read after the configuration
    bool connected = false;
    bool noPaint = false;
    bool bench = false;
    std::string port;  // non-empty: a live port instead of a capture
    int32_t baud = 38400;
    std::string frame = "8-N-1";  // well formed, parity letter in upper case
    uint32_t idleMs = 2000;
    std::vector<Action> actions;
};

inline constexpr int32_t kMinBaud = 50;
inline constexpr int32_t kMaxBaud = 12000000;
inline constexpr uint32_t kMaxMs = 86400000;  // a day

struct ParseResult {
    enum Outcome { Run, Help, Version, Refused } outcome = Run;
    std::string error;  // for Refused: one line, without the program's name
};

// The arguments after the program's name.
ParseResult ParseArgs(const std::vector<std::string>& args, Options& opt);

// --help's text: every option, one a line.
std::string HelpText();

// --press KEY: F1..F12 and a few keys by name, with the character the key press that follows
// the key down delivers (-1 for none), as the window's key mapping gives it.
bool KeyCode(const std::string& name, uint16_t& key, int& ch);

}  // namespace pelmora::replay
