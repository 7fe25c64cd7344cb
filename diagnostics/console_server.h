// The console server's own logic, apart from its window: the banner and the read step that
// moves the ring's text onto the console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "diagnostics/console_ring.h"

namespace pelmora {

// Where the server prints: characters (code page 437 bytes) and text attributes (bits 0-3
// foreground blue, green, red, intensity; bits 4-6 background blue, green, red).
class ConsoleOutput {
  public:
    virtual ~ConsoleOutput() = default;
    virtual void WriteByte(uint8_t b) = 0;
    virtual void SetAttribute(uint8_t attribute) = 0;
};

// The box with the server's title and the block name, in single-line box characters.
std::string ServerBanner(std::string_view blockName);

// Takes every byte waiting in the ring, one at a time: characters are printed, bytes of 0x80
// and above set the attribute to the byte AND 0x7F. Returns how many bytes it took.
size_t DrainRing(ConsoleRing& ring, ConsoleOutput& out);

}  // namespace pelmora
