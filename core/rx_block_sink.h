// Receives each block the serial thread has just read from the port (the received-data
// trace). Called on the serial thread; the diagnostics trace decides by their mode.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelmora {

class RxBlockSink {
  public:
    virtual ~RxBlockSink() = default;
    virtual void RxDump(const uint8_t* data, size_t n) = 0;
};

}  // namespace pelmora
