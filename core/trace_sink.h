// Where the interpreters report each finished sequence for the diagnostic console.
// Nothing is traced while no sink is attached (diagnostics off).
#pragma once

#include <string_view>

namespace pelmora {

class TraceSink {
  public:
    virtual ~TraceSink() = default;
    virtual void EscPass(std::string_view seq) = 0;
    virtual void EscFail(std::string_view seq) = 0;
    virtual void DlePass(std::string_view cmd) = 0;
    virtual void DleFail(std::string_view cmd) = 0;
};

}  // namespace pelmora
