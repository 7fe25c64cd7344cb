/*
 * Runs ParseArgs on command lines and checks the outcome, the error text and the options it fills
 * in. Files builds a throwaway folder with real files, a sub-folder, a pipe and a symbolic link,
 * and its Args puts that folder's path into the arguments, so the parser's path checks meet a real
 * file system. One table holds accepted lines and refusals side by side and is worked through by a
 * single loop. The other tests read back stored values and tie the help text to the options the
 * parser knows.
 */
#include "tools/replay/replay_args.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace pelmora::replay {
namespace {

// A folder of its own with a capture, a configuration and a sub-folder in it; {dir} in an
// argument stands for it.
struct Files {
    // Makes the folder first, since the other entries are created under its path.
    Files() {
        // An array rather than a pointer to a literal, because mkdtemp writes the unique suffix
        // over the X's in place.
        char name[] = "/tmp/pelmora-replay-args-XXXXXX";
        // mkdtemp returns a pointer into name, so dir takes a copy that outlives the constructor.
        dir = mkdtemp(name);
        for (const char* f : {"cap.bin", "my.cfg", "amber.pal", "prog.bas"}) {
            FILE* out = std::fopen((dir + "/" + f).c_str(), "w");
            std::fputs("x\n", out);
            std::fclose(out);
        }
        // Serves as a folder where a file is wanted, and as a detour: {dir}/sub/../my.cfg is
        // my.cfg under another spelling, which comparing path strings would miss.
        mkdir((dir + "/sub").c_str(), 0700);
        // Opening a pipe for reading normally waits for a writer, so a parser that opened it to
        // test it would hang here instead of refusing it.
        mkfifo((dir + "/fifo").c_str(), 0600);
        // The target is relative to the link's own folder, so link.bin leads to cap.bin beside it:
        // one file with two names, for the cases that name an input again as an output.
        symlink("cap.bin", (dir + "/link.bin").c_str());
    }
    // Takes away the link itself, not what it points to, and whatever else was put in the folder.
    ~Files() { std::filesystem::remove_all(dir); }
    std::vector<std::string> Args(std::initializer_list<std::string> args) const {
        std::vector<std::string> out;
        for (std::string a : args) {
            // Searches from the start again after each replacement and ends because the path put
            // in holds no {dir} itself; 5 is the length of that mark. "{dir}/cap.bin" becomes the
            // folder's path and "/cap.bin"; an argument without the mark passes unchanged.
            for (size_t at; (at = a.find("{dir}")) != std::string::npos;) a.replace(at, 5, dir);
            out.push_back(a);
        }
        return out;
    }
    std::string dir;
};

TEST(ReplayArgs, EveryMistakeIsRefusedWithItsReasonBeforeAnythingIsOpened) {
    // Shared by the whole table, so a case that changed a file here would be felt by those after
    // it.
    const Files files;
    using R = ParseResult;
    const struct {
        // The lists only refer to their arrays, which live as long as cases because they are
        // written in its initialiser. Copied into a container that outlives that initialiser, they
        // would dangle.
        std::initializer_list<std::string> args;
        R::Outcome outcome;
        const char* phrase;  // of the message, for a refusal
    } cases[] = {
        // What runs.
        {{}, R::Run, ""},
        {{"-"}, R::Run, ""},
        {{"{dir}/cap.bin", "--png", "{dir}/out.png", "--connected", "--no-paint"}, R::Run, ""},
        {{"--config", "{dir}/my.cfg", "--palette", "{dir}/amber.pal", "{dir}/cap.bin"}, R::Run, ""},
        {{"--bench", "--no-paint", "{dir}/cap.bin"}, R::Run, ""},
        {{"--port", "/dev/ttyUSB0", "--baud", "115200", "--frame", "7-e-1", "--idle", "0"},
         R::Run,
         ""},
        {{"--port=/dev/x", "--baud=50", "--wait", "86400000", "--press", "F12", "--type", "a"},
         R::Run,
         ""},
        {{"--port", "P", "--paste", "{dir}/prog.bas", "--log", "{dir}/log.txt", "--file", "x"},
         R::Run,
         ""},
        {{"--", "--odd-name"}, R::Run, ""},
        {{"{dir}/cap.bin", "--help"}, R::Help, ""},
        {{"-h"}, R::Help, ""},
        {{"--version"}, R::Version, ""},
        // Names.
        {{"--foo"}, R::Refused, "unknown option --foo"},
        {{"-x"}, R::Refused, "unknown option -x"},
        {{"--png"}, R::Refused, "--png needs a value"},
        {{"--connected=1"}, R::Refused, "--connected takes no value"},
        {{"--png", "{dir}/a.png", "--png", "{dir}/b.png"}, R::Refused, "--png given twice"},
        // Numbers.
        {{"--port", "P", "--idle", "4294967296"}, R::Refused, "--idle: 4294967296 is not"},
        {{"--port", "P", "--idle", "1e9"}, R::Refused, "--idle: 1e9 is not"},
        {{"--port", "P", "--idle", "-1"}, R::Refused, "--idle: -1 is not"},
        {{"--port", "P", "--idle", " 5"}, R::Refused, "--idle:  5 is not"},
        {{"--port", "P", "--idle", "86400001"}, R::Refused, "from 0 to 86400000"},
        {{"--port", "P", "--wait", "4294967296"}, R::Refused, "--wait: 4294967296 is not"},
        {{"--port", "P", "--wait", ""}, R::Refused, "--wait: an empty value is not"},
        {{"--port", "P", "--baud", "99999999999"}, R::Refused, "--baud: 99999999999 is not"},
        {{"--port", "P", "--baud", "99999999999999999999999"}, R::Refused, "from 50 to 12000000"},
        {{"--port", "P", "--baud", "abc"}, R::Refused, "--baud: abc is not a whole number"},
        {{"--port", "P", "--baud", "0"}, R::Refused, "--baud: 0 is not"},
        {{"--port", "P", "--baud", "9600.5"}, R::Refused, "--baud: 9600.5 is not"},
        {{"--port", "P", "--frame", "9-N-1"}, R::Refused, "--frame: 9-N-1 is not a frame"},
        {{"--port", "P", "--frame", "8-X-1"}, R::Refused, "--frame: 8-X-1"},
        {{"--port", "P", "--press", "F13"}, R::Refused, "--press: unknown key F13"},
        // Conflicts.
        {{"--port", "P", "{dir}/cap.bin"}, R::Refused, "--port reads the port, not a capture"},
        {{"--port", "P", "-"}, R::Refused, "not a capture: -"},
        {{"--port", ""}, R::Refused, "--port: an empty port name"},
        {{"{dir}/cap.bin", "{dir}/cap.bin"}, R::Refused, "two captures given"},
        {{""}, R::Refused, "an empty capture file name"},
        {{"--bench", "--png", "{dir}/x.png"}, R::Refused, "--bench writes no --png file"},
        {{"--bench", "--trace-rx", "{dir}/x.txt"}, R::Refused, "--bench writes no --trace-rx"},
        {{"--port", "P", "--bench"}, R::Refused, "--bench is for a capture, not --port"},
        {{"--port", "P", "--connected"}, R::Refused, "--connected is for a capture"},
        {{"--baud", "9600"}, R::Refused, "--baud needs --port"},
        {{"--type", "RUN"}, R::Refused, "--type needs --port"},
        {{"--png", "{dir}/x.png", "--gfx-png", "{dir}/x.png"}, R::Refused, "name the same file"},
        // Files.
        {{"--config", "{dir}/nosuch.cfg"}, R::Refused, "--config: cannot read"},
        {{"--config", "{dir}/sub"}, R::Refused, "--config: cannot read"},
        {{"--config", "{dir}/fifo"}, R::Refused, "not a regular file"},
        {{"--palette", "{dir}/nosuch.pal"}, R::Refused, "--palette: cannot read"},
        {{"--config", ""}, R::Refused, "--config: an empty file name"},
        {{"--png", "{dir}/no/such/x.png"}, R::Refused, "--png: cannot write"},
        {{"--png", "{dir}/sub"}, R::Refused, "it is a folder"},
        {{"--gfx-png", "{dir}/no/x.png"}, R::Refused, "--gfx-png: cannot write"},
        {{"--trace-codes", "{dir}/no/x.txt"}, R::Refused, "--trace-codes: cannot write"},
        {{"--port", "P", "--log", "{dir}/no/x.txt"}, R::Refused, "--log: cannot write"},
        {{"--port", "P", "--paste", "{dir}/nosuch.bas"}, R::Refused, "--paste: cannot read"},
        // An input named again as an output would be emptied before it is read.
        {{"--trace-rx", "{dir}/cap.bin", "{dir}/cap.bin"}, R::Refused, "is the capture"},
        {{"--trace-codes", "{dir}/link.bin", "{dir}/cap.bin"}, R::Refused, "is the capture"},
        {{"--png", "{dir}/sub/../my.cfg", "--config", "{dir}/my.cfg"},
         R::Refused,
         "is --config's file"},
        {{"--port", "P", "--paste", "{dir}/prog.bas", "--log", "{dir}/prog.bas"},
         R::Refused,
         "is --paste's file"},
        {{"--png", "{dir}/link.bin", "--gfx-png", "{dir}/cap.bin"}, R::Refused, "the same file"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> args = files.Args(c.args);
        // Quotes each argument, so that an empty one or the blank in " 5" can be seen in a
        // failure.
        std::string shown;
        for (const std::string& a : args) shown += "'" + a + "' ";
        SCOPED_TRACE(shown);
        // New for each case, so that no value from an earlier line is left in it.
        Options opt;
        const ParseResult r = ParseArgs(args, opt);
        EXPECT_EQ(r.outcome, c.outcome) << r.error;
        // Looks for the phrase anywhere in the message, which leaves the rest of the wording free
        // to change.
        EXPECT_NE(r.error.find(c.phrase), std::string::npos) << r.error;
    }
}

TEST(ReplayArgs, ValuesAreTakenAsGiven) {
    const Files files;
    Options opt;
    // Asserted, since the values below mean nothing unless the line was accepted.
    ASSERT_EQ(ParseArgs(files.Args({"--port", "/dev/ttyACM0", "--baud", "12000000", "--frame",
                                    "7-e-2", "--idle", "500", "--type", "LIST\\r", "--wait", "1500",
                                    "--press", "Enter"}),
                        opt)
                  .outcome,
              ParseResult::Run);
    EXPECT_EQ(opt.port, "/dev/ttyACM0");
    EXPECT_EQ(opt.baud, 12000000);
    // The one value here that is not kept letter for letter: the parity letter given as e comes
    // back in upper case.
    EXPECT_EQ(opt.frame, "7-E-2");
    EXPECT_EQ(opt.idleMs, 500u);
    // Actions keep the order of the command line. The count is asserted first so that the indexing
    // below stays in range.
    ASSERT_EQ(opt.actions.size(), 3u);
    EXPECT_EQ(opt.actions[0].kind, Action::Type);
    // Still a backslash and an r, two characters: the parser stores the text without turning it
    // into a carriage return.
    EXPECT_EQ(opt.actions[0].arg, "LIST\\r");
    EXPECT_EQ(opt.actions[1].kind, Action::Wait);
    EXPECT_EQ(opt.actions[1].ms, 1500u);
    EXPECT_EQ(opt.actions[2].kind, Action::Press);

    Options capture;
    ASSERT_EQ(ParseArgs(files.Args({"-"}), capture).outcome, ParseResult::Run);
    EXPECT_TRUE(capture.inputGiven);
    EXPECT_EQ(capture.input, "");  // standard input
    Options dashed;
    ASSERT_EQ(ParseArgs(files.Args({"--", "--odd"}), dashed).outcome, ParseResult::Run);
    EXPECT_EQ(dashed.input, "--odd");  // after --, a file name
}

// The help names every option the parser knows.
TEST(ReplayArgs, HelpListsEveryOption) {
    const std::string help = HelpText();
    for (const char* o :
         {"--png",  "--gfx-png", "--trace-rx",  "--trace-codes", "--config", "--palette",
          "--help", "--version", "--connected", "--no-paint",    "--bench",  "--port",
          "--baud", "--frame",   "--idle",      "--type",        "--press",  "--paste",
          "--file", "--log",     "--wait"}) {
        // The blanks around the name pin it to an entry of its own, so a longer option that starts
        // the same way does not count.
        EXPECT_NE(help.find(std::string("  ") + o + " "), std::string::npos) << o;
        Options opt;
        // Given alone, an option that takes a value is refused for lacking it, as --png is; that
        // is fine here, as only "unknown option" would show that the help names something the
        // parser lacks.
        const ParseResult r = ParseArgs({o}, opt);
        EXPECT_EQ(r.error.find("unknown option"), std::string::npos) << o;
    }
}

}  // namespace
}  // namespace pelmora::replay
