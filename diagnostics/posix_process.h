// The console server as a child process: this executable again, with the block name as its
// one argument.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>

#include "diagnostics/server_process.h"

namespace pelmora {

class PosixServerProcess final : public ServerProcess {
  public:
    // The executable to start; by default the running one.
    explicit PosixServerProcess(std::string executable = OwnExecutable());
    static std::string OwnExecutable();

    int Run(const std::string& blockName, const std::atomic<bool>& abandon) override;

    // The two halves of Run. Start gives the child's id, or -1.
    pid_t Start(const std::string& blockName) const;
    // The exit code; 128 + the signal for a child killed by one; kAbandoned.
    static int Wait(pid_t pid, const std::atomic<bool>& abandon);

  private:
    std::string executable_;
};

}  // namespace pelmora
