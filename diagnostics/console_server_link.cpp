/*
 * Drives the terminal's end of the console from the menu. The first trace mode picked creates the
 * named block, attaches the trace to it and starts the watcher; later picks reuse all three and
 * ask for a server when none is running. Switching off changes the mode alone. After a failed
 * creation there is no watcher, so the next pick tries again.
 */
#include "diagnostics/console_server_link.h"

#include "core/message_text.h"

namespace pelmora {

bool IsConsoleRingName(std::string_view name) {
    // Zero is a multiple of 16 too, so the empty name has to be refused separately.
    if (name.empty() || name.size() % 16 != 0) return false;
    for (char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

ConsoleServerLink::ConsoleServerLink(DiagTrace& trace, Clock& clock, Dialogs& dialogs,
                                     const ConsolePlatform& platform)
    : trace_(trace), clock_(clock), dialogs_(dialogs), platform_(platform) {}

ConsoleServerLink::~ConsoleServerLink() {
    // The order matters: with the mode off new mode-bound records return early, then the watcher
    // goes while the trace it was given still has its block, and Detach waits out a record in
    // progress.
    trace_.DiagMode.store(kDiagOff, std::memory_order_release);
    watcher_.reset();
    trace_.Detach();
    // The program can end without its parts being destroyed (Qt's exit when the display goes):
    // the block's name must not be left behind in /dev/shm.
    platform_.memory.RemoveNames();
}

void ConsoleServerLink::SelectMode(int32_t mode) {
    if (mode < kDiagOff || mode > kDiagSequences) return;
    if (mode == kDiagOff) {
        trace_.DiagMode.store(kDiagOff, std::memory_order_release);
        return;
    }
    if (!watcher_ && !CreateRing()) return;
    // Only a flag is set here; this thread does not start the process itself.
    if (!watcher_->ServerRunning.load(std::memory_order_acquire))
        watcher_->ServerStartRequest.store(true, std::memory_order_release);
    trace_.DiagMode.store(mode, std::memory_order_release);
}

std::string ConsoleServerLink::NoServerLines() {
    return OneLineMessage("No Console Server Found");
}

std::string ConsoleServerLink::InfoLines() const {
    if (!ServerRunning()) return NoServerLines();
    std::string m = OneLineMessage("Console Server is Running");
    AppendMessageLine(m, "id = " + ConsoleRingName);
    return m;
}

bool ConsoleServerLink::CreateRing() {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    uint8_t bytes[8];
    platform_.random.Fill(bytes, sizeof bytes);
    for (uint8_t b : bytes) {
        // High half first, so 0x3F adds "3F". The digits are appended, so a second attempt uses a
        // name of 32.
        ConsoleRingName += kDigits[b >> 4];
        ConsoleRingName += kDigits[b & 15];
    }

    SharedMemory::Failure failure = SharedMemory::Failure::None;
    uint8_t* block = platform_.memory.Create(ConsoleRingName, ConsoleRing::kBlockSize, failure);
    if (!block) {
        dialogs_.ShowMessage(failure == SharedMemory::Failure::Map
                                 ? "Client Failure at: MapViewOfFile"
                                 : "Client Failure at: OpenFileMapping");
        return false;
    }
    // The indexes are cleared before Attach lets a producer see the block and before the watcher
    // starts.
    ConsoleRing(block).Reset();
    trace_.Attach(block);
    watcher_ = std::make_unique<TRunServerThread>(trace_, platform_.process, platform_.messages,
                                                  clock_, ConsoleRingName);
    watcher_->Start();
    return true;
}

}  // namespace pelmora
