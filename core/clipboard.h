// The system clipboard's text as the remote computer gets it: one byte per character,
// Latin-1, "?" for a character outside it.
#pragma once

#include <string>

namespace pelmora {

class Clipboard {
  public:
    virtual ~Clipboard() = default;
    // False when the clipboard holds no text.
    virtual bool Text(std::string& latin1) = 0;
};

}  // namespace pelmora
