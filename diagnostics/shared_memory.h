// Named shared memory for the console ring, as the terminal makes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelmora {

class SharedMemory {
  public:
    enum class Failure { None, Create, Map };
    virtual ~SharedMemory() = default;
    // Creates a new block of the given name and size and maps it; null on failure, with the
    // step that failed. The block stays mapped as long as this object lives.
    virtual uint8_t* Create(const std::string& name, size_t size, Failure& failure) = 0;
    // Takes the blocks' names away, so no new server can open them; what is mapped stays
    // mapped. For an end that this object may not live to see (the display gone).
    virtual void RemoveNames() = 0;
};

}  // namespace pelmora
