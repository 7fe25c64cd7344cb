// A modal box asking for one line of text, with OK and Cancel.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

class InputQuery {
  public:
    virtual ~InputQuery() = default;
    // value holds the text typed; false when the box was cancelled.
    virtual bool Ask(std::string_view caption, std::string_view prompt, std::string& value) = 0;
};

}  // namespace pelmora
