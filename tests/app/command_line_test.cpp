/*
 * Checks ParseCommandLine by giving it argument lists and comparing the CommandLine it returns:
 * the form chosen, the port, baud rate, frame and ring name, the exit code and the text to print.
 * Three tests divide the outcomes into accepted lines, help or version, and mistakes. Accepted
 * lines carry no text and exit code 0, help and version carry text and 0, and a mistake carries
 * one line of text and 2. The version is passed in, so the expected version line is fixed here.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

using Form = CommandLine::Form;

// Ends each mistake's text. The expected line is the program name, the problem and this tail,
// compared whole, so a change to the parser's usage hint has to be made here too.
const std::string kUsageTail = " (usage: pelmora64 [--baud N] [--frame D-P-S] [PORT]; see --help)";

// Port and ring name exclude each other: sixteen or thirty-two capital hex digits as the sole
// argument fill the ring name and leave the port empty. The table also fixes that options may
// stand before or after the port, that a repeated option keeps its last value (300 then 1200 gives
// 1200) and that the parity letter comes back as a capital (8-o-1 gives 8-O-1).
TEST(CommandLineTest, EveryFormWithItsValuesAndExitCode) {
    const struct {
        std::vector<std::string> args;
        Form form;
        std::string port;
        int32_t baud;       // 0: not given
        std::string frame;  // empty: not given
        std::string ring;
    } cases[] = {
        {{}, Form::Terminal, "", 0, "", ""},
        {{"0123456789ABCDEF"}, Form::ConsoleServer, "", 0, "", "0123456789ABCDEF"},
        {{"0123456789ABCDEF0123456789ABCDEF"},
         Form::ConsoleServer,
         "",
         0,
         "",
         "0123456789ABCDEF0123456789ABCDEF"},
        // Not the ring's form: a port, as a board's device may be named anything.
        {{"0123456789abcdef"}, Form::Terminal, "0123456789abcdef", 0, "", ""},
        {{"/dev/ttyUSB0"}, Form::Terminal, "/dev/ttyUSB0", 0, "", ""},
        {{"ttyACM0"}, Form::Terminal, "ttyACM0", 0, "", ""},
        {{"  ttyACM0\t"}, Form::Terminal, "ttyACM0", 0, "", ""},  // trimmed as the dialog does
        {{"--baud", "115200", "/tmp/link"}, Form::Terminal, "/tmp/link", 115200, "", ""},
        {{"/tmp/link", "--baud", "9600"}, Form::Terminal, "/tmp/link", 9600, "", ""},
        {{"--baud=57600", "--frame=7-E-2", "ttyS0"}, Form::Terminal, "ttyS0", 57600, "7-E-2", ""},
        {{"--frame", "8-o-1", "ttyS0"}, Form::Terminal, "ttyS0", 0, "8-O-1", ""},
        {{"--baud", "300", "--baud", "1200", "x/y"}, Form::Terminal, "x/y", 1200, "", ""},
        // After "--" a name that looks like an option is a port; with options, a ring-like
        // name is a port too.
        {{"--", "-odd-name"}, Form::Terminal, "-odd-name", 0, "", ""},
        {{"--baud", "9600", "0123456789ABCDEF"}, Form::Terminal, "0123456789ABCDEF", 9600, "", ""},
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(c.args, "1.2");
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(line.form, c.form);
        EXPECT_EQ(line.port, c.port);
        // An absent rate reads as 0 here, which can't be mistaken for a given one, since the
        // parser refuses --baud 0 as an error.
        EXPECT_EQ(line.baud.value_or(0), c.baud);
        EXPECT_EQ(line.frame.value_or(""), c.frame);
        EXPECT_EQ(line.ringName, c.ring);
        EXPECT_EQ(line.exitCode, 0);
        EXPECT_EQ(line.text, "");
    }
}

TEST(CommandLineTest, HelpAndVersionGoToStandardOutputWithExitZero) {
    // The first element names its type so that the compiler can deduce the list's; the bare braces
    // after it convert to the same vector. In the last one, --help wins over the unknown option
    // that follows it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"ttyS0", "--help"}, {"--help", "--bogus"}}) {
        const CommandLine line = ParseCommandLine(args, "1.2");
        EXPECT_EQ(line.form, Form::Help);
        EXPECT_EQ(line.exitCode, 0);
        EXPECT_TRUE(line.text.starts_with("Usage: pelmora64 [--baud N] [--frame D-P-S] [PORT]\n"));
        for (const char* word :
             {"--baud N", "--frame D-P-S", "--version", "PORT", "38400", "8-N-1"})
            EXPECT_NE(line.text.find(word), std::string::npos) << word;
        EXPECT_TRUE(line.text.ends_with("\n"));
    }
    const CommandLine v = ParseCommandLine({"--version"}, "1.2");
    EXPECT_EQ(v.form, Form::Version);
    EXPECT_EQ(v.text, "pelmora64 1.2\n");
    EXPECT_EQ(v.exitCode, 0);
}

// Some values sit on an edge: 2147483648 is one more than a 32-bit signed integer holds, and 96OO
// ends in letters, so a rate that merely starts with digits is refused. A blank port is quoted as
// typed, not as trimmed: a space and a tab are shown as a space and a question mark.
TEST(CommandLineTest, MistakesGiveOneLineNamingTheProblemAndTheUsageWithExitTwo) {
    const struct {
        std::vector<std::string> args;
        std::string problem;
    } cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"-x", "ttyS0"}, "unknown option \"-x\""},
        {{"--baudrate=9600", "ttyS0"}, "unknown option \"--baudrate=9600\""},
        {{"--bad\x1b[2Joption"}, "unknown option \"--bad?[2Joption\""},  // stays one line
        {{"ttyS0", "--baud"}, "--baud needs a value"},
        {{"ttyS0", "--frame"}, "--frame needs a value"},
        {{"--baud", "fast", "ttyS0"}, "bad baud rate \"fast\": a whole number above 0"},
        {{"--baud", "0", "ttyS0"}, "bad baud rate \"0\": a whole number above 0"},
        {{"--baud", "-9600", "ttyS0"}, "bad baud rate \"-9600\": a whole number above 0"},
        {{"--baud", "96OO", "ttyS0"}, "bad baud rate \"96OO\": a whole number above 0"},
        {{"--baud", "2147483648", "ttyS0"}, "bad baud rate \"2147483648\": a whole number above 0"},
        {{"--baud=", "ttyS0"}, "bad baud rate \"\": a whole number above 0"},
        {{"--frame", "8N1", "ttyS0"},
         "bad frame \"8N1\": data bits 7 or 8, parity N, O or E, stop bits 1 or 2, such as 8-N-1"},
        {{"--frame", "5-N-1", "ttyS0"},
         "bad frame \"5-N-1\": data bits 7 or 8, parity N, O or E, stop bits 1 or 2, such as "
         "8-N-1"},
        {{"--frame", "8-M-1", "ttyS0"},
         "bad frame \"8-M-1\": data bits 7 or 8, parity N, O or E, stop bits 1 or 2, such as "
         "8-N-1"},
        {{"--frame", "8-N-3", "ttyS0"},
         "bad frame \"8-N-3\": data bits 7 or 8, parity N, O or E, stop bits 1 or 2, such as "
         "8-N-1"},
        {{"--frame", "8-N-1-", "ttyS0"},
         "bad frame \"8-N-1-\": data bits 7 or 8, parity N, O or E, stop bits 1 or 2, such as "
         "8-N-1"},
        {{"ttyS0", "ttyS1"}, "more than one port: \"ttyS0\" and \"ttyS1\""},
        {{""}, "empty port name \"\""},
        {{" \t"}, "empty port name \" ?\""},
        {{"--baud", "9600"}, "no PORT for --baud or --frame"},
        {{"--frame", "8-N-1"}, "no PORT for --baud or --frame"},
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(c.args, "1.2");
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(line.form, Form::Error);
        EXPECT_EQ(line.exitCode, 2);
        EXPECT_EQ(line.text, "pelmora64: " + c.problem + kUsageTail);
        EXPECT_EQ(line.text.find('\n'), std::string::npos);
        EXPECT_TRUE(line.port.empty());  // nothing connects after a mistake
    }
}

}  // namespace
}  // namespace pelmora
