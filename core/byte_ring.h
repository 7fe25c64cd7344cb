// Single-producer, single-consumer byte ring with the terminal's index rules: empty when the
// indexes are equal; a byte that would make them equal is refused, so Size-1 bytes fit.
// The producer stores data before it publishes the write index (release); each side reads
// the other's index with acquire.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace pelmora {

template <int32_t Size>
class ByteRing {
    static_assert(Size > 1 && (Size & (Size - 1)) == 0, "size must be a power of two");

  public:
    static constexpr int32_t kSize = Size;

    // Producer side.
    bool Push(uint8_t b) {
        int32_t w = write_.load(std::memory_order_relaxed);
        int32_t next = (w + 1) & (Size - 1);
        if (next == read_.load(std::memory_order_acquire)) return false;
        data_[w] = b;
        write_.store(next, std::memory_order_release);
        return true;
    }
    // Stores as many of n bytes as fit, in order, publishing the write index once; the
    // bytes that find the ring full are dropped. Returns how many were stored.
    size_t PushBlock(const uint8_t* p, size_t n) {
        int32_t w = write_.load(std::memory_order_relaxed);
        int32_t r = read_.load(std::memory_order_acquire);
        size_t stored = 0;
        while (stored < n) {
            const int32_t next = (w + 1) & (Size - 1);
            // Full as last seen: look again, the consumer may have made room meanwhile.
            if (next == r) r = read_.load(std::memory_order_acquire);
            if (next == r) break;
            data_[w] = p[stored++];
            w = next;
        }
        write_.store(w, std::memory_order_release);
        return stored;
    }

    // Consumer side.
    bool Empty() const {
        return read_.load(std::memory_order_relaxed) == write_.load(std::memory_order_acquire);
    }
    bool Pop(uint8_t& b) {
        int32_t r = read_.load(std::memory_order_relaxed);
        if (r == write_.load(std::memory_order_acquire)) return false;
        b = data_[r];
        read_.store((r + 1) & (Size - 1), std::memory_order_release);
        return true;
    }

    // Bytes waiting: (write - read) mod Size.
    int32_t Count() const {
        int32_t d = write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
        return d < 0 ? d + Size : d;
    }

    // Emptying belongs to one side: the consumer drops what waits, the producer takes back
    // what it queued. Both are only safe while the other side is parked.
    void DiscardUnread() {
        read_.store(write_.load(std::memory_order_acquire), std::memory_order_release);
    }
    void DiscardUnsent() {
        write_.store(read_.load(std::memory_order_acquire), std::memory_order_release);
    }

    int32_t WriteIndex() const { return write_.load(std::memory_order_acquire); }
    int32_t ReadIndex() const { return read_.load(std::memory_order_acquire); }
    void PublishWrite(int32_t w) { write_.store(w & (Size - 1), std::memory_order_release); }
    void PublishRead(int32_t r) { read_.store(r & (Size - 1), std::memory_order_release); }

  private:
    alignas(64) std::atomic<int32_t> write_{0};
    alignas(64) std::atomic<int32_t> read_{0};
    alignas(64) uint8_t data_[Size] = {};
};

using RxRing = ByteRing<262144>;
using TxRing = ByteRing<16384>;

}  // namespace pelmora
