// Each folder includes only the folders below it. The table is the architecture: a change to
// it is a change of design, not a fix for a failing build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// folder -> the folders its files include (besides its own): the edges the code has, no
// more. A qt/ subfolder may also include the qt/ subfolders of the folders its parent may
// include. "tests" is the test support (tests/support, included as "support/..."). The
// program's folders are linked in the build by the same table (CMakeLists.txt).
// clang-format off
const std::map<std::string, std::set<std::string>> kAllowed = {
    {"core",        {}},
    {"terminal",    {"core"}},
    {"graphics",    {"core"}},
    {"serial",      {"core"}},
    {"settings",    {"core"}},
    {"sound",       {"core"}},
    {"diagnostics", {"core"}},
    {"pipeline",    {"core", "terminal", "graphics", "settings"}},
    {"transfers",   {"core", "terminal", "serial", "settings", "pipeline"}},
    {"input",       {"core", "terminal", "pipeline"}},
    {"app",         {"core", "terminal", "graphics", "serial", "settings", "sound", "diagnostics",
                     "pipeline", "transfers", "input"}},
    // Beside the program: benchmarks and fuzz targets over any of it and the test support; the
    // tool programs over all of it and the benchmarks' helpers.
    {"bench",       {"core", "terminal", "graphics", "serial", "settings", "sound", "diagnostics",
                     "pipeline", "transfers", "input", "app", "tests"}},
    {"fuzz",        {"core", "terminal", "graphics", "serial", "settings", "sound", "diagnostics",
                     "pipeline", "transfers", "input", "app", "tests"}},
    {"tools",       {"core", "terminal", "graphics", "serial", "settings", "sound", "diagnostics",
                     "pipeline", "transfers", "input", "app", "bench"}},
};
// clang-format on

// Folders whose plain code is Qt code: the tool programs are Qt programs throughout. Everywhere
// else Qt (its headers and the project's qt/ code) stays in qt/ subfolders.
const std::set<std::string> kQtThroughout = {"tools"};

struct Include {
    std::string file;
    int line;
    std::string target;
};

// The includes of a folder's files: "..." ones (project files) or <...> ones (the others).
std::vector<Include> Includes(const fs::path& root, const std::string& folder, bool angle) {
    std::vector<Include> out;
    const std::regex include(angle ? R"(^\s*#\s*include\s*<([^>]+)>)"
                                   : R"(^\s*#\s*include\s*"([^"]+)\")");
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        const auto ext = entry.path().extension();
        if (ext != ".h" && ext != ".cpp") continue;
        std::ifstream in(entry.path());
        std::string text;
        for (int n = 1; std::getline(in, text); ++n) {
            std::smatch m;
            if (std::regex_search(text, m, include))
                out.push_back({fs::relative(entry.path(), root).string(), n, m[1]});
        }
    }
    return out;
}

TEST(Layers, EveryIncludeGoesToTheSameFolderOrOneBelowIt) {
    const fs::path root = PELMORA_SOURCE_DIR;
    std::string broken;
    for (const auto& [folder, below] : kAllowed) {
        if (!fs::is_directory(root / folder)) continue;  // not built yet
        for (const auto& inc : Includes(root, folder, false)) {
            const auto slash = inc.target.find('/');
            ASSERT_NE(slash, std::string::npos) << inc.file << ":" << inc.line << " includes \""
                                                << inc.target << "\" without its folder";
            std::string to = inc.target.substr(0, slash);
            if (to == "support") to = "tests";
            const bool fromQt =
                inc.file.find("/qt/") != std::string::npos || kQtThroughout.count(folder);
            const bool toQt = inc.target.find("/qt/") != std::string::npos;
            const bool sameFolder = to == folder;
            const bool lower = below.count(to) > 0;
            // Qt code may use the Qt code of its own folder and of those below; plain code never
            // includes Qt code, not even its own folder's.
            const bool ok = (sameFolder || lower) && (!toQt || fromQt);
            if (!ok)
                broken += inc.file + ":" + std::to_string(inc.line) + " includes \"" + inc.target +
                          "\"\n";
        }
    }
    EXPECT_EQ(broken, "") << "includes that break the layer order";
}

TEST(Layers, QtHeadersOnlyInQtCodeAndTheGroundFloorOnlyOnTheStandardLibrary) {
    const fs::path root = PELMORA_SOURCE_DIR;
    const std::regex qtHeader(R"(^(Q[A-Za-z]+|Qt[A-Za-z]*/.*)$)");
    std::string broken;
    for (const auto& [folder, below] : kAllowed) {
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& inc : Includes(root, folder, true)) {
            const bool qtCode =
                inc.file.find("/qt/") != std::string::npos || kQtThroughout.count(folder);
            // The C++ standard headers have neither a folder nor an extension.
            const bool standard = inc.target.find_first_of("/.") == std::string::npos &&
                                  !std::regex_match(inc.target, qtHeader);
            const bool ok =
                qtCode || (folder == "core" ? standard : !std::regex_match(inc.target, qtHeader));
            if (!ok)
                broken +=
                    inc.file + ":" + std::to_string(inc.line) + " includes <" + inc.target + ">\n";
        }
    }
    EXPECT_EQ(broken, "") << "Qt outside qt/ code, or core/ on more than the standard library";
}

TEST(Layers, TheBuildLinksEachFolderToTheFoldersOfTheTable) {
    // CMakeLists.txt declares "set(PELMORA_LINKS_<folder> <folders it builds on>)".
    std::ifstream in(fs::path(PELMORA_SOURCE_DIR) / "CMakeLists.txt");
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const std::regex links(R"(set\(PELMORA_LINKS_(\w+)([^)]*)\))");
    std::map<std::string, std::set<std::string>> declared;
    for (std::sregex_iterator m(text.begin(), text.end(), links), end; m != end; ++m) {
        std::istringstream words((*m)[2].str());
        std::set<std::string>& to = declared[(*m)[1].str()];
        for (std::string w; words >> w;) to.insert(w);
    }
    const std::set<std::string> beside = {"bench", "fuzz", "tools"};
    for (const auto& [folder, below] : kAllowed) {
        if (beside.count(folder)) continue;
        ASSERT_TRUE(declared.count(folder)) << folder << " has no library in the build";
        EXPECT_EQ(declared[folder], below) << "the build links " << folder << " differently";
    }
    EXPECT_EQ(declared.size(), kAllowed.size() - beside.size());
}

TEST(Layers, TheTableNamesEveryFolderOfTheProgram) {
    // A new folder must take its place in the table before its code can be checked.
    const fs::path root = PELMORA_SOURCE_DIR;
    const std::set<std::string> notProgram = {"tests", "build", "docs", "packaging"};
    for (const auto& entry : fs::directory_iterator(root)) {
        if (!entry.is_directory()) continue;
        const std::string name = entry.path().filename().string();
        if (name[0] == '.' || notProgram.count(name) || name.rfind("build", 0) == 0) continue;
        EXPECT_TRUE(kAllowed.count(name)) << "folder " << name << " is not in the layer table";
    }
}

}  // namespace
