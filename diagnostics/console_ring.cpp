/*
 * Passes bytes through the mapped block without a lock. The writer stores a byte before it
 * publishes the write index with release, and the reader takes the byte before it releases the
 * slot through the read index. One slot stays free, so equal indexes can mean empty.
 */
#include "diagnostics/console_ring.h"

namespace pelmora {

void ConsoleRing::Write(std::string_view text) {
    int32_t w = WriteIndex();
    int32_t r = ReadIndex();
    for (char c : text) {
        const int32_t next = (w + 1) & kMask;
        if (next == r) r = ReadIndex();  // the server may have made room since
        if (next == r) continue;
        block_[w] = uint8_t(c);
        w = next;
        // Published for each byte, so the server can drain while a long text is still being
        // written.
        Index(kWriteOffset).store(w, std::memory_order_release);
    }
}

bool ConsoleRing::Put(uint8_t b) {
    const int32_t w = WriteIndex();
    const int32_t next = (w + 1) & kMask;
    if (next == ReadIndex()) return false;
    block_[w] = b;
    Index(kWriteOffset).store(next, std::memory_order_release);
    return true;
}

void ConsoleRing::Reset() {
    Index(kWriteOffset).store(0, std::memory_order_release);
    Index(kReadOffset).store(0, std::memory_order_release);
}

void ConsoleRing::DropUnread() {
    Index(kWriteOffset).store(ReadIndex(), std::memory_order_release);
}

bool ConsoleRing::Read(uint8_t& b) {
    const int32_t r = ReadIndex();
    if (r == WriteIndex()) return false;
    b = block_[r];
    Index(kReadOffset).store((r + 1) & kMask, std::memory_order_release);
    return true;
}

}  // namespace pelmora
