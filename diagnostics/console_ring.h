// The console ring: a 65544-byte block shared with the console server process. 65536 data
// bytes used circularly, then the write index (advanced only by the terminal) and the read
// index (advanced only by the server), each a little-endian signed 32-bit value.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pelmora {

class ConsoleRing {
  public:
    static constexpr size_t kDataSize = 65536;
    static constexpr size_t kWriteOffset = 65536;
    static constexpr size_t kReadOffset = 65540;
    static constexpr size_t kBlockSize = 65544;

    // A view over a mapped block (4-byte aligned); it owns nothing.
    explicit ConsoleRing(uint8_t* block) : block_(block) {}

    // Both sides read indexes out of memory that another process can write: they are taken
    // modulo the data size, so a damaged index can never reach outside the block.
    int32_t WriteIndex() const {
        return Index(kWriteOffset).load(std::memory_order_acquire) & kMask;
    }
    int32_t ReadIndex() const { return Index(kReadOffset).load(std::memory_order_acquire) & kMask; }

    // Producer: appends what fits. A byte that finds the ring full (write + 1 == read) is
    // dropped and the next one is tried; the writer never waits.
    void Write(std::string_view text);
    // Producer: one byte; false when it found the ring full and was dropped.
    bool Put(uint8_t b);
    // Producer: the byte stored last (the one before the write index).
    uint8_t LastWritten() const { return block_[(WriteIndex() - 1) & kMask]; }
    // Both indexes to 0, as a new block starts.
    void Reset();
    // Producer: drops what waits unread, by moving the write index onto the read index.
    void DropUnread();

    // Consumer: takes one byte; false when the ring is empty.
    bool Read(uint8_t& b);

    uint8_t* Block() const { return block_; }

  private:
    static constexpr int32_t kMask = int32_t(kDataSize - 1);
    static_assert(std::endian::native == std::endian::little,
                  "the shared block's indexes are little-endian");
    static_assert(std::atomic_ref<int32_t>::is_always_lock_free,
                  "indexes shared between processes need lock-free atomics");

    std::atomic_ref<int32_t> Index(size_t offset) const {
        return std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(block_ + offset));
    }

    uint8_t* block_;
};

}  // namespace pelmora
