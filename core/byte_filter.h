// One stage of the receive pipeline: a byte in, 0 to 251 bytes out. The result is a view into
// the stage's own buffer, valid until its next call.
#pragma once

#include <cstdint>
#include <span>

namespace pelmora {

using Bytes = std::span<const uint8_t>;

class ByteFilter {
  public:
    virtual ~ByteFilter() = default;
    virtual Bytes Filter(uint8_t b) = 0;
};

}  // namespace pelmora
