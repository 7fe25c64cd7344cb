// Random bytes for the shared block's name.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelmora {

class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual void Fill(uint8_t* p, size_t n) = 0;
};

// The kernel's random source (getrandom), so the name cannot be guessed from the start time.
class SystemRandom final : public RandomSource {
  public:
    void Fill(uint8_t* p, size_t n) override;
};

}  // namespace pelmora
