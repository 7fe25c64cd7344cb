// A short text that one thread writes and another reads, without locks: a std::string
// written on one thread while another copies it is a data race that can free memory under
// the reader. The worst a racing read sees here is a mixed text, never a crash.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora {

class SharedText {
  public:
    static constexpr uint32_t kCapacity = 4096;  // PATH_MAX: any device path fits

    SharedText() = default;
    SharedText(const SharedText&) = delete;
    SharedText& operator=(const SharedText&) = delete;

    void Store(std::string_view s) {
        uint32_t n = s.size() < kCapacity ? static_cast<uint32_t>(s.size()) : kCapacity;
        len_.store(0, std::memory_order_release);
        for (uint32_t i = 0; i < n; ++i) chars_[i].store(s[i], std::memory_order_relaxed);
        len_.store(n, std::memory_order_release);
    }
    void Clear() { len_.store(0, std::memory_order_release); }
    std::string Load() const {
        uint32_t n = len_.load(std::memory_order_acquire);
        std::string s(n, '\0');
        for (uint32_t i = 0; i < n; ++i) s[i] = chars_[i].load(std::memory_order_relaxed);
        return s;
    }
    bool Empty() const { return len_.load(std::memory_order_acquire) == 0; }

  private:
    std::atomic<uint32_t> len_{0};
    std::atomic<char> chars_[kCapacity] = {};
};

}  // namespace pelmora
