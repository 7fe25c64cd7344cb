// A file name in the test temporary folder that no other test process shares: ctest runs
// each case as a process of its own, several at once, and other builds' suites may be running
// on the same machine.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace pelmora::test {

inline std::string ScratchPath(const std::string& name) {
    return ::testing::TempDir() + std::to_string(::getpid()) + "-" + name;
}

}  // namespace pelmora::test
