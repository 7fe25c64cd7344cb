// POSIX shared memory for the console ring, both ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/shared_memory.h"

namespace pelmora {

// The terminal's side: blocks only this user can open, removed from the namespace when this
// object ends (a running server keeps its own mapping).
class PosixSharedMemory final : public SharedMemory {
  public:
    PosixSharedMemory() = default;
    PosixSharedMemory(const PosixSharedMemory&) = delete;
    PosixSharedMemory& operator=(const PosixSharedMemory&) = delete;
    ~PosixSharedMemory() override;
    uint8_t* Create(const std::string& name, size_t size, Failure& failure) override;

  private:
    struct Block {
        std::string path;
        uint8_t* base;
        size_t size;
    };
    std::vector<Block> blocks_;
};

// The server's side: maps an existing block for the rest of the process. Null on failure, with
// the exit code of the failing step: 1 opening, 2 mapping (also for a block too small to map).
uint8_t* OpenSharedBlock(const std::string& name, size_t size, int& exitCode);

}  // namespace pelmora
