// The terminal's side of the diagnostics console: switching the trace modes, the shared block
// made the first time a trace mode is picked, and the watcher that runs the server on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/host.h"
#include "diagnostics/diag_trace.h"
#include "diagnostics/random_source.h"
#include "diagnostics/run_server_thread.h"
#include "diagnostics/server_process.h"
#include "diagnostics/shared_memory.h"

namespace pelmora {

class ConsoleServerLink {
  public:
    struct Parts {
        Clock& clock;
        Dialogs& dialogs;                // main-thread message boxes
        ServerMessages& serverMessages;  // the watcher's messages
        SharedMemory& memory;
        ServerProcess& process;
        RandomSource& random;
    };
    ConsoleServerLink(DiagTrace& trace, const Parts& parts);
    // Tracing stops and the ring is let go before the block can be unmapped; a running
    // server is left running.
    ~ConsoleServerLink();

    // The diagnostics menu: 0 "off", 1 "Rx Data -> console", 2 "VT and GFX codes". Any other
    // value does nothing.
    void SelectMode(int32_t mode);

    int32_t DiagMode() const { return trace_.DiagMode.load(std::memory_order_acquire); }
    bool ServerRunning() const {
        return watcher_ && watcher_->ServerRunning.load(std::memory_order_acquire);
    }
    bool RingCreated() const { return watcher_ != nullptr; }
    TRunServerThread* Watcher() { return watcher_.get(); }
    // The information box's lines about the server: running with its block name, or none.
    std::string InfoLines() const;

    // Empty until the first trace mode is picked; 16 more digits after each failed attempt.
    std::string ConsoleRingName;

  private:
    bool CreateRing();

    DiagTrace& trace_;
    Parts parts_;
    std::unique_ptr<TRunServerThread> watcher_;
};

}  // namespace pelmora
