/*
 * Runs the console server on a watcher thread and reports how it ended. Execute repeats Pass until
 * the destructor sets stop_; each pass advances the flush countdown, then either sleeps or starts
 * a requested server and stays with it until it ends. Other code steers it through shared atomics.
 */
#include "diagnostics/run_server_thread.h"

namespace pelmora {

std::string_view ServerExitMessage(int exitCode) {
    switch (exitCode) {
        case 1: return "Server Failure at: OpenFileMapping";
        case 2: return "Server Failure at: MapViewOfFile";
        case 3: return "Server Failure at: AllocConsole";
        case ServerProcess::kLaunchFailed: return "Exception Raised Launching Server";
        // Any other code, such as 0 or 128 plus a signal, yields no message.
        default: return {};
    }
}

TRunServerThread::TRunServerThread(DiagTrace& trace, ServerProcess& process,
                                   ServerMessages& messages, Clock& clock, std::string blockName)
    : trace_(trace),
      process_(process),
      messages_(messages),
      clock_(clock),
      blockName_(std::move(blockName)) {}

TRunServerThread::~TRunServerThread() {
    stop_.store(true, std::memory_order_release);
    // The same flag is handed to Run, so a wait on a live server can end too.
    if (thread_.joinable()) thread_.join();
}

void TRunServerThread::Start() {
    thread_ = std::thread([this] { Execute(); });
}

void TRunServerThread::Execute() {
    while (!stop_.load(std::memory_order_acquire)) Pass();
}

void TRunServerThread::Pass() {
    int32_t countdown = RingFlushCountdown.load(std::memory_order_acquire);
    if (countdown > 0) {
        // A countdown of 3 goes to 2, then to 1, where the text is dropped, then to 0, where it
        // rests.
        RingFlushCountdown.store(--countdown, std::memory_order_release);
        // No server reads the ring now: what waits in it would only greet the next one late.
        if (countdown == 1) trace_.DropUnread();
    }
    if (!ServerStartRequest.load(std::memory_order_acquire)) {
        clock_.SleepMs(kPollMs);
        return;
    }
    // Cleared before Run, so a request made while the server runs is kept for the next pass.
    ServerStartRequest.store(false, std::memory_order_release);
    ServerRunning.store(true, std::memory_order_release);

    const int code = process_.Run(blockName_, stop_);
    if (code == ServerProcess::kAbandoned) return;  // the terminal is ending
    const std::string_view message = ServerExitMessage(code);
    if (!message.empty()) messages_.ShowServerMessage(message);

    ServerRunning.store(false, std::memory_order_release);
    trace_.DiagMode.store(kDiagOff, std::memory_order_release);
    RingFlushCountdown.store(kFlushAfterPasses, std::memory_order_release);
}

}  // namespace pelmora
