// The watcher thread: launches the console server when asked, waits for it to end, reports a
// failed start, and switches tracing off once the server is gone.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "core/host.h"
#include "diagnostics/diag_trace.h"
#include "diagnostics/server_process.h"

namespace pelmora {

// Message boxes asked for by the watcher thread. Called on that thread: the implementation
// hands the text to the main thread (or shows a box that needs no owner window).
class ServerMessages {
  public:
    virtual ~ServerMessages() = default;
    virtual void ShowServerMessage(std::string_view text) = 0;
};

class TRunServerThread {
  public:
    static constexpr uint32_t kPollMs = 50;
    static constexpr int32_t kFlushAfterPasses = 5;

    TRunServerThread(DiagTrace& trace, ServerProcess& process, ServerMessages& messages,
                     Clock& clock, std::string blockName);
    // Stops the thread; a server still running is left running.
    ~TRunServerThread();
    TRunServerThread(const TRunServerThread&) = delete;
    TRunServerThread& operator=(const TRunServerThread&) = delete;

    void Start();
    // One pass of the loop: the flush countdown, then a start request if there is one (and the
    // whole life of that server), else a 50 ms sleep.
    void Pass();

    std::atomic<bool> ServerStartRequest{false};  // set by the menu, taken here
    std::atomic<bool> ServerRunning{false};       // true while a server process runs
    std::atomic<int32_t> RingFlushCountdown{0};   // passes until unread text is dropped

  private:
    void Execute();

    DiagTrace& trace_;
    ServerProcess& process_;
    ServerMessages& messages_;
    Clock& clock_;
    const std::string blockName_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The message for a server's exit code; empty when it ended normally.
std::string_view ServerExitMessage(int exitCode);

}  // namespace pelmora
