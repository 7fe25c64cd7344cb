// The terminal's side of the diagnostics console: switching the trace modes, the shared block
// made the first time a trace mode is picked, and the watcher that runs the server on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/host.h"
#include "diagnostics/console_platform.h"
#include "diagnostics/diag_trace.h"
#include "diagnostics/run_server_thread.h"

namespace pelmora {

// A name as ConsoleServerLink makes them: upper-case hexadecimal digits, 16 for each attempt.
// The one argument that makes the program the console server.
bool IsConsoleRingName(std::string_view name);

class ConsoleServerLink {
  public:
    // Dialogs: the main thread's message boxes, for the failures of the menu itself.
    ConsoleServerLink(DiagTrace& trace, Clock& clock, Dialogs& dialogs,
                      const ConsolePlatform& platform);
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
    static std::string NoServerLines();

    // Empty until the first trace mode is picked; 16 more digits after each failed attempt.
    std::string ConsoleRingName;

  private:
    bool CreateRing();

    DiagTrace& trace_;
    Clock& clock_;
    Dialogs& dialogs_;
    ConsolePlatform platform_;
    std::unique_ptr<TRunServerThread> watcher_;
};

}  // namespace pelmora
