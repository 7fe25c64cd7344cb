// The program's command line: nothing (the terminal, offline), the console server's ring name
// alone, or a port to connect to at start with its baud rate and frame; --help and --version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// Exit codes of the forms that end at once.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;

struct CommandLine {
    enum class Form : uint8_t {
        Terminal,       // start as usual; connect to `port` when it is given
        ConsoleServer,  // the diagnostics console on ring `ringName`
        Help,           // `text` to standard output, exit 0
        Version,        // `text` to standard output, exit 0
        Error,          // `text` (one line) to standard error, exit 2, no window
    };
    Form form = Form::Terminal;
    std::string ringName;
    std::string port;  // empty: no connect at start
    std::optional<int32_t> baud;
    std::optional<std::string> frame;  // the dialog's form, such as "8-N-1"
    std::string text;
    int exitCode = kExitOk;
};

// args: the arguments after the program's name. version: what --version prints after the name.
CommandLine ParseCommandLine(const std::vector<std::string>& args, std::string_view version);

// The synopsis, as --help and every error line give it.
std::string_view Usage();

}  // namespace pelmora
