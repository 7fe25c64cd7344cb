/*
 * Turns the command line of the replay tool into Options, or into a refusal with a one-line
 * message, and holds the help text and the key-name lookup. ParseArgs walks the arguments once: it
 * looks each option up in a table, hands values to Take, and notes which options belong to a
 * capture or to a port. Whether the options fit together is judged after that walk, since --port
 * may come last. The files named are checked at the very end, so a bad combination is refused
 * before the disk is touched. Actions keep their command-line order in one list.
 */
#include "tools/replay/replay_args.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "input/keyboard.h"
#include "serial/mode_string.h"

namespace pelmora::replay {

namespace {

// Where an option belongs: both forms, a capture only, or a live port only.
enum class Form { Both, Capture, Port };

// One row drives the generic checks in ParseArgs: whether a value is taken, which form the option
// needs and whether it may come again. The row stores nothing itself, so a new option also needs a
// branch in Take, or in ParseArgs when it takes no value.
struct OptionInfo {
    const char* name;
    bool value;
    Form form;
    bool repeats;  // an action may come many times; every other option once
};

// clang-format off
const OptionInfo kOptions[] = {
    {"--connected", false, Form::Capture, false},
    {"--no-paint", false, Form::Capture, false},
    {"--bench", false, Form::Capture, false},
    {"--png", true, Form::Both, false},
    {"--gfx-png", true, Form::Both, false},
    {"--trace-rx", true, Form::Both, false},
    {"--trace-codes", true, Form::Both, false},
    {"--config", true, Form::Both, false},
    {"--palette", true, Form::Both, false},
    {"--port", true, Form::Port, false},
    {"--baud", true, Form::Port, false},
    {"--frame", true, Form::Port, false},
    {"--idle", true, Form::Port, false},
    {"--type", true, Form::Port, true},
    {"--press", true, Form::Port, true},
    {"--paste", true, Form::Port, true},
    {"--file", true, Form::Port, true},
    {"--log", true, Form::Port, true},
    {"--wait", true, Form::Port, true},
};
// clang-format on

const OptionInfo* Find(std::string_view name) {
    for (const OptionInfo& o : kOptions)
        if (name == o.name) return &o;
    // Null means the name is not in the table; the match is exact, so case matters and
    // abbreviations are not found.
    return nullptr;
}

// Decimal digits only (no sign, space, exponent or fraction), within [min, max].
bool ParseNumber(std::string_view text, uint64_t min, uint64_t max, uint64_t& out) {
    // Nineteen digits at most keeps the sum below from overflowing: 9999999999999999999 still fits
    // in 64 bits, while some twenty-digit numbers do not. Leading zeros count towards the length,
    // and 0050 reads as 50.
    if (text.empty() || text.size() > 19) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v < min || v > max) return false;
    // Written on success alone, so a refused text leaves the caller's variable as it was.
    out = v;
    return true;
}

std::string NumberError(const std::string& option, const std::string& value, uint64_t min,
                        uint64_t max) {
    // An empty value is spelled out, or the message would have a gap where the value belongs. A
    // refused --idle abc gives "--idle: abc is not a whole number from 0 to ...".
    return option + ": " + (value.empty() ? std::string("an empty value") : value) +
           " is not a whole number from " + std::to_string(min) + " to " + std::to_string(max);
}

// A file the tool will read: there, readable, and a regular file (a FIFO would hang the run).
bool Readable(const std::string& path, std::string& why) {
    // O_NONBLOCK makes opening a FIFO return at once instead of waiting for a writer; the type
    // test below then turns the FIFO away.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Asking the open descriptor rather than the path makes sure the type belongs to the file that
    // was just opened. A failing fstat counts as not regular.
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    if (!regular) why = "not a regular file";
    return regular;
}

// A file the tool will write, checked without creating it: an existing file it may write, or
// a folder it may create the file in.
bool Writable(const std::string& path, std::string& why) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            why = "it is a folder";
            return false;
        }
        if (access(path.c_str(), W_OK) != 0) {
            why = std::strerror(errno);
            return false;
        }
        return true;
    }
    // Only a missing file leads on to the folder test; any other failure, such as a path component
    // that is not a folder, is reported as it stands.
    if (errno != ENOENT) {
        why = std::strerror(errno);
        return false;
    }
    // The folder part of the path: out.png gives ".", /out.png gives "/", and a/b/out.png gives
    // "a/b". Without the middle case a file in the root would yield an empty folder name.
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : path.substr(0, slash);
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = "there is no folder " + dir;
        return false;
    }
    // Creating an entry needs both write and search permission on the folder, so one without the
    // other is refused.
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        why = "the folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Two names of one existing regular file (a link, ./x and x).
bool SameRegularFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    // Device and inode together identify a file, and stat follows symbolic links. If either path
    // does not exist the answer is false. Devices such as /dev/null are left out because writing
    // to them destroys no content.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && S_ISREG(sa.st_mode) &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The value of an option that takes one, into the options; false with the message.
bool Take(const std::string& name, const std::string& value, Options& opt, std::string& error) {
    // Shared by the options whose value is a file name: it refuses an empty one and otherwise
    // stores it. The actions at the end of Take use it too, with a local string as the target.
    auto file = [&](std::string& into) {
        if (value.empty()) {
            error = name + ": an empty file name";
            return false;
        }
        into = value;
        return true;
    };
    if (name == "--png") return file(opt.png);
    if (name == "--gfx-png") return file(opt.gfxPng);
    if (name == "--trace-rx") return file(opt.traceRx);
    if (name == "--trace-codes") return file(opt.traceCodes);
    if (name == "--config") return file(opt.config);
    if (name == "--palette") return file(opt.palette);
    if (name == "--port") {
        if (value.empty()) {
            error = "--port: an empty port name";
            return false;
        }
        opt.port = value;
        return true;
    }
    if (name == "--baud") {
        uint64_t v = 0;
        if (!ParseNumber(value, kMinBaud, kMaxBaud, v)) {
            error = NumberError(name, value, kMinBaud, kMaxBaud);
            return false;
        }
        opt.baud = int32_t(v);
        return true;
    }
    // Both take milliseconds within the same limits, but --idle sets one value for the run while
    // each --wait becomes a step in the action list.
    if (name == "--idle" || name == "--wait") {
        uint64_t v = 0;
        if (!ParseNumber(value, 0, kMaxMs, v)) {
            error = NumberError(name, value, 0, kMaxMs);
            return false;
        }
        if (name == "--idle")
            opt.idleMs = uint32_t(v);
        else
            opt.actions.push_back({Action::Wait, value, uint32_t(v)});
        return true;
    }
    if (name == "--frame") {
        // The parity letter may be given in either case.
        std::string f = value;
        // In 8-n-1 the letter is at index 2, so it becomes 8-N-1 before parsing. The size test
        // guards shorter texts, and the cast is needed because toupper is undefined for negative
        // char values.
        if (f.size() > 2) f[2] = char(std::toupper(static_cast<unsigned char>(f[2])));
        Frame frame;
        // These limits are applied on top of ParseFrame, so a frame that it accepts is still
        // refused when it lies outside what the message lists.
        if (!ParseFrame(f, frame) || frame.dataBits < 5 || frame.dataBits > 8 || frame.parity < 0 ||
            (frame.stopBits != 1 && frame.stopBits != 2)) {
            error = "--frame: " + value +
                    " is not a frame D-P-S (data bits 5 to 8, parity N, O or E, stop bits 1 or "
                    "2; for example 8-N-1)";
            return false;
        }
        // Stored as text rebuilt from the parsed parts, not as the user typed it.
        opt.frame = FrameText(frame.dataBits, frame.parity, frame.stopBits);
        return true;
    }
    if (name == "--press") {
        uint16_t key = 0;
        int ch = -1;
        // KeyCode serves here as a check only: key and ch are dropped and the action keeps the
        // name, so whoever runs the action has to look it up again.
        if (!KeyCode(value, key, ch)) {
            error = "--press: unknown key " + value +
                    " (F1 to F12, Enter, Escape, Tab, Backspace, Up, Down, Left, Right, Home, "
                    "End, PageUp, PageDown, Insert, Delete)";
            return false;
        }
        opt.actions.push_back({Action::Press, value});
        return true;
    }
    if (name == "--type") {
        // The text is kept raw, with backslash escapes not yet expanded, and may be empty.
        opt.actions.push_back({Action::Type, value});
        return true;
    }
    // What is left is --paste, --file and --log, with Log as the fallback. A new value option
    // without its own branch above would therefore end up here as a Log action.
    Action::Kind kind = name == "--paste"  ? Action::Paste
                        : name == "--file" ? Action::File
                                           : Action::Log;
    std::string path;
    if (!file(path)) return false;
    opt.actions.push_back({kind, path});
    return true;
}

// The files named, checked before anything is read or connected.
bool CheckFiles(const Options& opt, std::string& error) {
    std::string why;
    for (auto [name, path] : {std::pair<const char*, const std::string*>{"--config", &opt.config},
                              {"--palette", &opt.palette}})
        if (!path->empty() && !Readable(*path, why)) {
            error = std::string(name) + ": cannot read " + *path + ": " + why;
            return false;
        }
    // Pairs of option name and path, so that the comparisons below can name both sides in their
    // messages.
    std::vector<std::pair<std::string, std::string>> outputs;
    for (auto [name, path] : {std::pair<const char*, const std::string*>{"--png", &opt.png},
                              {"--gfx-png", &opt.gfxPng},
                              {"--trace-rx", &opt.traceRx},
                              {"--trace-codes", &opt.traceCodes}})
        if (!path->empty()) outputs.push_back({name, *path});
    // Logs join the outputs and pasted files must be readable now, before the run starts. The path
    // of a --file action is not tested here, as it is the answer to a later dialog.
    for (const Action& a : opt.actions) {
        if (a.kind == Action::Log) outputs.push_back({"--log", a.arg});
        if (a.kind == Action::Paste && !Readable(a.arg, why)) {
            error = "--paste: cannot read " + a.arg + ": " + why;
            return false;
        }
    }
    // A file read and written in the same run would be emptied before it is read (a trace
    // file is opened before the capture's first piece), whatever name each was given by.
    std::vector<std::pair<std::string, std::string>> inputs;
    // An empty input stands for standard input, which has no path to compare.
    if (opt.inputGiven && !opt.input.empty()) inputs.push_back({"the capture", opt.input});
    if (!opt.config.empty()) inputs.push_back({"--config", opt.config});
    if (!opt.palette.empty()) inputs.push_back({"--palette", opt.palette});
    for (const Action& a : opt.actions)
        if (a.kind == Action::Paste) inputs.push_back({"--paste", a.arg});
    for (const auto& [outName, outPath] : outputs)
        for (const auto& [inName, inPath] : inputs)
            if (SameRegularFile(outPath, inPath)) {
                error = outName + ": " + outPath + " is " + inName +
                        (inName == "the capture" ? "" : "'s file") + ", which it would overwrite";
                return false;
            }
    // Each output is compared with those before it, so a pair is tested once. Equal text is tested
    // as well as identity because two --log x options clash even while x does not exist yet, when
    // SameRegularFile answers false.
    for (size_t i = 0; i < outputs.size(); ++i) {
        for (size_t j = 0; j < i; ++j)
            if (outputs[j].second == outputs[i].second ||
                SameRegularFile(outputs[j].second, outputs[i].second)) {
                error = outputs[j].first + " and " + outputs[i].first + " name the same file " +
                        outputs[i].second;
                return false;
            }
        if (!Writable(outputs[i].second, why)) {
            error = outputs[i].first + ": cannot write " + outputs[i].second + ": " + why;
            return false;
        }
    }
    return true;
}

}  // namespace

// Fills opt while reading, so after a refusal it may hold the values taken before the error. The
// checks after the loop treat an empty path or port as not given, which relies on opt arriving
// with those fields empty.
ParseResult ParseArgs(const std::vector<std::string>& args, Options& opt) {
    ParseResult r;
    // Sets the outcome and message in r and returns a copy, so each failure can leave with a
    // single return statement.
    auto refuse = [&](std::string text) {
        r.outcome = ParseResult::Refused;
        r.error = std::move(text);
        return r;
    };
    std::vector<std::string> seen;  // options in the order given, each once
    // The first option seen of each restricted form, kept for the message: --baud 9600 --idle 5
    // without a port is refused as "--baud needs --port".
    std::string captureOnly, portOnly;
    bool endOfOptions = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The first -- ends the options and is dropped; a second one is taken as a capture name.
        if (!endOfOptions && a == "--") {
            endOfOptions = true;
            continue;
        }
        if (endOfOptions || a.empty() || a[0] != '-' || a == "-") {
            if (opt.inputGiven)
                return refuse("two captures given: " + (opt.input.empty() ? "-" : opt.input) +
                              " and " + a + " (one at most)");
            opt.inputGiven = true;
            // Standard input is stored as an empty name, so a truly empty argument has to be
            // refused on the next line or it would silently mean standard input.
            opt.input = a == "-" ? "" : a;
            if (a.empty()) return refuse("an empty capture file name");
            continue;
        }
        // Ends the walk at once: mistakes further along are not reported, but one that came
        // earlier has already been refused.
        if (a == "--help" || a == "-h") {
            r.outcome = ParseResult::Help;
            return r;
        }
        if (a == "--version") {
            r.outcome = ParseResult::Version;
            return r;
        }
        // --name=value as well as --name value.
        const size_t eq = a.find('=');
        // Cut at the first equals sign, so --type=a=b gives the name --type and the value a=b.
        // Without one, find returns npos and substr takes the whole argument.
        const std::string name = a.substr(0, eq);
        const OptionInfo* o = a.rfind("--", 0) == 0 ? Find(name) : nullptr;
        if (!o) return refuse("unknown option " + a + " (pelmora-replay --help lists them)");
        if (!o->value && eq != std::string::npos) return refuse(name + " takes no value");
        if (!o->repeats) {
            for (const std::string& s : seen)
                if (s == name) return refuse(name + " given twice");
            seen.push_back(name);
        }
        if (o->form == Form::Capture && captureOnly.empty()) captureOnly = name;
        // --port itself is left out because it is what the other port options depend on.
        if (o->form == Form::Port && name != "--port" && portOnly.empty()) portOnly = name;
        if (!o->value) {
            if (name == "--connected") opt.connected = true;
            if (name == "--no-paint") opt.noPaint = true;
            if (name == "--bench") opt.bench = true;
            continue;
        }
        std::string value;
        if (eq != std::string::npos) {
            value = a.substr(eq + 1);
        } else {
            if (i + 1 == args.size()) return refuse(name + " needs a value");
            // The next argument is taken whatever it looks like, so --type --help types the text
            // --help. Advancing i keeps the loop from reading it again as an option.
            value = args[++i];
        }
        std::string error;
        if (!Take(name, value, opt, error)) return refuse(error);
    }

    // A non-empty port is the test for the live form; Take refuses an empty one, so --port cannot
    // be given and go unnoticed here.
    if (!opt.port.empty()) {
        if (opt.inputGiven)
            return refuse("--port reads the port, not a capture: " +
                          (opt.input.empty() ? std::string("-") : opt.input));
        if (!captureOnly.empty()) return refuse(captureOnly + " is for a capture, not --port");
    } else if (!portOnly.empty()) {
        return refuse(portOnly + " needs --port");
    }
    if (opt.bench)
        for (auto [name, path] : {std::pair<const char*, const std::string*>{"--png", &opt.png},
                                  {"--gfx-png", &opt.gfxPng},
                                  {"--trace-rx", &opt.traceRx},
                                  {"--trace-codes", &opt.traceCodes}})
            if (!path->empty()) return refuse(std::string("--bench writes no ") + name + " file");
    std::string error;
    // Left until last because this is the step that looks at the file system.
    if (!CheckFiles(opt, error)) return refuse(error);
    return r;
}

// The ranges, defaults and key names are plain text here, not built from the constants or tables.
// A change to the limits used in Take, to kOptions or to the names in KeyCode has to be repeated
// here by hand.
std::string HelpText() {
    return "usage: pelmora-replay [OPTION]... [FILE]\n"
           "       pelmora-replay --port PATH [OPTION]... [ACTION]...\n"
           "Feeds a capture of received bytes (FILE, or standard input when FILE is missing\n"
           "or -) through the terminal's receive pipeline and prints the screen; with --port\n"
           "runs the terminal on a live port instead.\n"
           "\n"
           "Options:\n"
           "  --png FILE           save what the user would see as a PNG picture\n"
           "  --gfx-png FILE       save the graphics layer alone as a PNG picture\n"
           "  --trace-rx FILE      write the received-data trace (ANSI colours)\n"
           "  --trace-codes FILE   write the escape-sequence and graphics-command trace\n"
           "  --config FILE        render with the settings of a configuration file\n"
           "  --palette FILE       read a palette file after the configuration\n"
           "  --help               print this text and end\n"
           "  --version            print the version and end\n"
           "With a capture only:\n"
           "  --connected          answer as a connected terminal; answers go on the sent line\n"
           "  --no-paint           do not paint the cells, as under overload\n"
           "  --bench              measure the pipeline's throughput with painting\n"
           "With --port only:\n"
           "  --port PATH          connect to the serial port at PATH\n"
           "  --baud N             baud rate, 50 to 12000000 (38400)\n"
           "  --frame D-P-S        data bits, parity, stop bits (8-N-1)\n"
           "  --idle MS            stop after MS quiet milliseconds, 0 to 86400000 (2000)\n"
           "Actions, with --port, in the order given:\n"
           "  --type TEXT          type TEXT (\\r \\n \\e \\t \\\\ \\xHH escapes)\n"
           "  --press KEY          press and release F1..F12, Enter, Escape, Tab, Backspace,\n"
           "                       Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert,\n"
           "                       Delete\n"
           "  --paste FILE         paste a text file\n"
           "  --file PATH          answer the next file dialog with PATH\n"
           "  --log FILE           log the session's text to FILE from here on\n"
           "  --wait MS            let MS milliseconds pass, 0 to 86400000\n"
           "\n"
           "Exit status: 0 done, 1 the capture could not be read, 2 bad options or a file or\n"
           "port that could not be opened or written.\n";
}

// Returns false for an unknown name, leaving key untouched and ch at -1. On success ch holds the
// character code paired with the key, or -1 for keys that have none, such as the function keys and
// arrows.
bool KeyCode(const std::string& name, uint16_t& key, int& ch) {
    ch = -1;
    // Two or three characters with digits after the first means stoi sees one or two digits and
    // cannot throw. F12 gives 12 and so kVkF1 + 11; F0 and F13 fail the range test and then find
    // no match in the table.
    if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f') &&
        name.find_first_not_of("0123456789", 1) == std::string::npos) {
        const int n = std::stoi(name.substr(1));
        if (n >= 1 && n <= 12) {
            key = uint16_t(kVkF1 + n - 1);
            return true;
        }
    }
    struct Named {
        const char* name;
        uint16_t key;
        int ch;
    };
    static const Named kNames[] = {
        {"Enter", kVkReturn, 0x0D},   {"Escape", kVkEscape, 0x1B}, {"Tab", kVkTab, 0x09},
        {"Backspace", kVkBack, 0x08}, {"Up", kVkUp, -1},           {"Down", kVkDown, -1},
        {"Left", kVkLeft, -1},        {"Right", kVkRight, -1},     {"Home", kVkHome, -1},
        {"End", kVkEnd, -1},          {"PageUp", kVkPrior, -1},    {"PageDown", kVkNext, -1},
        {"Insert", kVkInsert, -1},    {"Delete", kVkDelete, -1},
    };
    // Unlike the F of a function key, these names must match in case: Enter is found, enter is
    // not.
    for (const Named& n : kNames)
        if (name == n.name) {
            key = n.key;
            ch = n.ch;
            return true;
        }
    return false;
}

}  // namespace pelmora::replay
