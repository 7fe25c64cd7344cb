// POSIX shared memory for the console ring, both ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/shared_memory.h"

namespace pelmora {

// The shared-memory object of a ring name: "/pelmora-" and the digits, so the terminal's
// blocks stand apart from every other program's in /dev/shm.
std::string ConsoleRingObject(const std::string& name);

// The terminal's side: blocks only this user can open, removed from the namespace when this
// object ends (a running server keeps its own mapping).
class PosixSharedMemory final : public SharedMemory {
  public:
    PosixSharedMemory() = default;
    PosixSharedMemory(const PosixSharedMemory&) = delete;
    PosixSharedMemory& operator=(const PosixSharedMemory&) = delete;
    ~PosixSharedMemory() override;
    uint8_t* Create(const std::string& name, size_t size, Failure& failure) override;
    void RemoveNames() override;

  private:
    struct Block {
        std::string path;
        uint8_t* base;
        size_t size;
        bool named;  // false once its name is removed: a block made since under that name
                     // is someone else's
    };
    std::vector<Block> blocks_;
};

// The server's side: maps the terminal's block of a ring name for the rest of the process, and
// only a block as the terminal makes it: a regular object of exactly the ring's size, owned
// by this user, mode 0600. Anything else is left untouched.
class ServerBlock {
  public:
    ServerBlock() = default;
    ServerBlock(const ServerBlock&) = delete;
    ServerBlock& operator=(const ServerBlock&) = delete;
    ~ServerBlock();

    // False on refusal, with the exit code (1 no such block, 2 a block that is not the
    // terminal's or cannot be mapped) and a line for standard error.
    bool Open(const std::string& name, size_t size, int& exitCode, std::string& error);
    // Still the size it was mapped with. A block cut short under the mapping kills its reader
    // with SIGBUS at the next touch, so the size is checked before every read pass.
    bool Intact() const;

    uint8_t* Base() const { return base_; }

  private:
    int fd_ = -1;
    uint8_t* base_ = nullptr;
    size_t size_ = 0;
};

}  // namespace pelmora
