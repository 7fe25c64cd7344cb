// What a stage of the receive pipeline hands on for one byte: 0 to 251 bytes, a view into the
// stage's own buffer, valid until its next call.
#pragma once

#include <cstdint>
#include <span>

namespace pelmora {

using Bytes = std::span<const uint8_t>;

}  // namespace pelmora
