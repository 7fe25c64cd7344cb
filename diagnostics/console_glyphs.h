// What the console shows for a byte: ASCII, the code page 437 pictures of the control bytes,
// and the few box pieces the server's banner uses.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora {

char16_t ConsoleGlyph(uint8_t b);

// The glyph as UTF-8, appended.
void AppendUtf8(char16_t c, std::string& out);

}  // namespace pelmora
