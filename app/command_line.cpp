/*
 * Turns the program's arguments into one CommandLine value in a single pass from left to right.
 * The first problem ends the pass: a helper hands back nullopt for a bad value, and
 * ParseCommandLine wraps it in an error text with the usage line. Help and version also return as
 * soon as they are reached, so a mistake before them wins and one after them goes unseen. Nothing
 * is printed here; the caller acts on the form.
 */
#include "app/command_line.h"

#include <cctype>
#include <limits>

#include "diagnostics/console_server_link.h"
#include "serial/mode_string.h"

namespace pelmora {

namespace {

constexpr std::string_view kUsage = "pelmora64 [--baud N] [--frame D-P-S] [PORT]";

constexpr std::string_view kHelp =
    "Pelmora: a graphical VT terminal for boards on a serial port.\n"
    "\n"
    "  PORT           connect to this port at start: a path such as\n"
    "                 /dev/serial/by-id/..., or a name under /dev such as ttyUSB0\n"
    "  --baud N       the baud rate (default: the last one used, else 38400)\n"
    "  --frame D-P-S  data bits 7 or 8, parity N, O or E, stop bits 1 or 2, such as\n"
    "                 8-N-1 (default: the last one used, else 8-N-1)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Without PORT the terminal starts offline: right-click the window and choose CONNECT.\n"
    "When a port's device goes away (a USB board unplugged or reset), Pelmora connects\n"
    "again by itself as soon as the same port comes back.\n";

CommandLine Failure(std::string problem) {
    CommandLine c;
    c.form = CommandLine::Form::Error;
    c.text = "pelmora64: " + problem + " (usage: " + std::string(kUsage) + "; see --help)";
    c.exitCode = kExitUsage;
    return c;
}

// What the user wrote, quoted, with control bytes shown as "?" so the line stays one line.
std::string Quoted(std::string_view s) {
    std::string q = "\"";
    // Without the cast, bytes from 0x80 up, as in UTF-8 text, would be negative where char is
    // signed and turn into "?".
    for (char ch : s) q += (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ? '?' : ch;
    return q + "\"";
}

// Blanks and control characters off both ends, as the connect dialog takes its port text.
std::string Trimmed(std::string_view s) {
    // The kept part is [b, e); for all blanks the two meet and the result is empty.
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

// Decimal digits only, 1 and up: 0 stands for "no baud rate" in the saved settings.
std::optional<int32_t> ParseBaud(std::string_view s) {
    // Ten digits hold the largest int32_t, 2147483647, and keep v far from overflowing. Leading
    // zeros count too, so 00000009600 is refused.
    if (s.empty() || s.size() > 10) return std::nullopt;
    int64_t v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return std::nullopt;
        v = v * 10 + (ch - '0');
    }
    // 2147483648 passes the length test and is stopped here.
    if (v < 1 || v > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(v);
}

// The frames the connect dialog offers; the parity letter in either case.
std::optional<std::string> ParseFrameOption(std::string_view s) {
    std::string upper(s);
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    Frame f;
    if (!ParseFrame(upper, f)) return std::nullopt;
    if ((f.dataBits != 7 && f.dataBits != 8) || f.parity < 0 ||
        (f.stopBits != 1 && f.stopBits != 2))
        return std::nullopt;
    // Built again from the parsed fields, so the caller never gets the user's own spelling.
    return FrameText(f.dataBits, f.parity, f.stopBits);
}

}  // namespace

std::string_view Usage() {
    return kUsage;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args, std::string_view version) {
    CommandLine c;
    // The terminal starts its console server with the ring's name as the one argument.
    if (args.size() == 1 && IsConsoleRingName(args[0])) {
        // Only when it stands alone: beside other arguments a ring name is read as a port.
        c.form = CommandLine::Form::ConsoleServer;
        c.ringName = args[0];
        return c;
    }
    bool optionsEnd = false;
    bool havePort = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" counts as a port, and so does anything after "--".
        if (!optionsEnd && a.size() > 1 && a[0] == '-') {
            if (a == "--") {
                optionsEnd = true;
                continue;
            }
            if (a == "--help" || a == "-h") {
                // A fresh value, so a port or baud rate already read is not carried along.
                CommandLine h;
                h.form = CommandLine::Form::Help;
                h.text = "Usage: " + std::string(kUsage) + "\n" + std::string(kHelp);
                return h;
            }
            if (a == "--version") {
                CommandLine v;
                v.form = CommandLine::Form::Version;
                v.text = "pelmora64 " + std::string(version) + "\n";
                return v;
            }
            // --baud N, --baud=N, and the same for --frame.
            std::string name = a, value;
            bool inlineValue = false;
            // "--baud=" still counts as having a value, an empty one, and fails as a bad baud rate
            // instead of taking the next argument.
            if (const size_t eq = a.find('='); a.starts_with("--") && eq != std::string::npos) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
                inlineValue = true;
            }
            if (name != "--baud" && name != "--frame")
                return Failure("unknown option " + Quoted(a));
            if (!inlineValue) {
                if (i + 1 >= args.size()) return Failure(name + " needs a value");
                // Taken whatever it looks like: in "--baud --frame" the value is "--frame", which
                // then fails as a baud rate.
                value = args[++i];
            }
            if (name == "--baud") {
                // When an option is repeated, the last value stands.
                c.baud = ParseBaud(value);
                if (!c.baud)
                    return Failure("bad baud rate " + Quoted(value) + ": a whole number above 0");
            } else {
                c.frame = ParseFrameOption(value);
                if (!c.frame)
                    return Failure("bad frame " + Quoted(value) +
                                   ": data bits 7 or 8, parity N, O or E, stop bits 1 or 2, "
                                   "such as 8-N-1");
            }
            continue;
        }
        // Tested before trimming, so a second argument of blanks is reported as a second port.
        if (havePort) return Failure("more than one port: " + Quoted(c.port) + " and " + Quoted(a));
        c.port = Trimmed(a);
        if (c.port.empty()) return Failure("empty port name " + Quoted(a));
        havePort = true;
    }
    // Checked after the loop because options may come before or after the port.
    if (!havePort && (c.baud || c.frame)) return Failure("no PORT for --baud or --frame");
    return c;
}

}  // namespace pelmora
