/*
 * Checks SaveFileReplacing against a real filesystem, each test in its own temporary directory.
 * Results are read back with a plain stream and examined with stat or lstat, so content, mode and
 * file type are judged apart from the code under test. Counting directory entries shows whether a
 * temporary copy stayed behind.
 */
#include "transfers/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/pty_fixture.h"

namespace pelmora {
namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t Entries(const std::string& dir) {
    size_t n = 0;
    // The iterator skips "." and "..", so an empty directory gives 0; an entry's path is not
    // empty, so each one adds 1.
    for (const auto& e : std::filesystem::directory_iterator(dir)) n += !e.path().empty();
    return n;
}

TEST(SaveFileReplacing, ReplacesAFileKeepingItsModeAndALinkKeepingItsTarget) {
    test::TempDir dir;
    const std::string file = dir.path + "/prog.bas", link = dir.path + "/link.bas";
    ASSERT_TRUE(WriteWholeFile(file, "old"));
    // A file created afresh under the common umask 022 would get 0644, so 0640 shows that the mode
    // was carried over.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(SaveFileReplacing(file, "new data"));
    EXPECT_EQ(Slurp(file), "new data");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // The target is relative, so a save through the link must resolve it against the link's
    // directory.
    ASSERT_EQ(symlink("prog.bas", link.c_str()), 0);
    ASSERT_TRUE(SaveFileReplacing(link, "through the link"));
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
    EXPECT_EQ(Slurp(file), "through the link");
    EXPECT_EQ(Entries(dir.path), 2u) << "a partial copy was left";

    ASSERT_TRUE(SaveFileReplacing(dir.path + "/fresh.bas", "x"));
    EXPECT_EQ(Slurp(dir.path + "/fresh.bas"), "x");
}

TEST(SaveFileReplacing, AFailureLeavesNoFileBehindAndADeviceOrFifoIsNeverRenamedOver) {
    test::TempDir dir;
    EXPECT_FALSE(SaveFileReplacing(dir.path + "/missing/prog.bas", "x"));
    EXPECT_FALSE(SaveFileReplacing("/dev/full", "x")) << "a full device is a failure";
    struct stat st {};
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    const std::string fifo = dir.path + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(SaveFileReplacing(fifo, "x")) << "no reader: fails at once, does not block";
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Entries(dir.path), 1u);
}

}  // namespace
}  // namespace pelmora
