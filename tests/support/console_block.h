// A console ring block in ordinary memory, with the helpers the diagnostics tests share.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/console_ring.h"
#include "diagnostics/time_of_day.h"

namespace pelmora::test {

struct HeapBlock {
    // uint32_t storage: the indexes need 4-byte alignment.
    std::vector<uint32_t> words = std::vector<uint32_t>(ConsoleRing::kBlockSize / 4, 0);
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
    ConsoleRing Ring() { return ConsoleRing(Bytes()); }

    // The indexes as the other process sees them: 4 little-endian bytes each.
    void PokeIndex(size_t offset, int32_t value) {
        for (int i = 0; i < 4; ++i) Bytes()[offset + i] = uint8_t(uint32_t(value) >> (8 * i));
    }
    std::string IndexBytes(size_t offset) { return {reinterpret_cast<char*>(Bytes() + offset), 4}; }

    int32_t Pending() {
        ConsoleRing ring = Ring();
        return (ring.WriteIndex() - ring.ReadIndex()) & 65535;
    }
    // Everything pending, taken as the server takes it.
    std::string Drain() {
        ConsoleRing ring = Ring();
        std::string out;
        uint8_t b;
        while (ring.Read(b)) out += char(b);
        return out;
    }
};

struct FixedTime final : TimeOfDay {
    ClockTime now{1, 2, 3, 4};
    ClockTime Now() const override { return now; }
};

}  // namespace pelmora::test
