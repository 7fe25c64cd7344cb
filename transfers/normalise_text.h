// Pasted and uploaded text made fit for a small remote computer: 7-bit, every line ending in
// exactly one CR, no trailing blank lines.
#pragma once

#include <string>

namespace pelmora {

// Rewrites text in place. allowSub keeps SUB (0x1A, a BASIC end-of-file mark); fill128 pads
// with NULs to a whole number of 128-byte blocks.
void NormaliseText(std::string& text, bool allowSub, bool fill128);

}  // namespace pelmora
