// Starting the console server process and waiting for its end.
#pragma once

#include <atomic>
#include <string>

namespace pelmora {

class ServerProcess {
  public:
    static constexpr int kLaunchFailed = -1;  // the process could not be started
    static constexpr int kAbandoned = -2;     // the wait was given up; the server goes on

    virtual ~ServerProcess() = default;
    // Starts the server for the named block and waits until it ends, or until abandon is set.
    // Returns its exit code, or one of the two values above.
    virtual int Run(const std::string& blockName, const std::atomic<bool>& abandon) = 0;
};

}  // namespace pelmora
