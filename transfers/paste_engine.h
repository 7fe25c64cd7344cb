// The paste engine: normalised text fed to the remote computer by the Timer3 tick, one
// character per tick while the remote is busy with escape sequences, otherwise in blocks of
// one line at most, each waiting for the echo of the line before it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/host.h"
#include "core/send_path.h"

namespace pelmora {

// What the engine reads of the link, and the stamps it shares with the serial thread and
// the VT interpreter.
struct PasteLink {
    const std::atomic<LinkStateValue>& LinkState;
    const std::atomic<int32_t>& BaudRate;
    const std::atomic<uint64_t>& LastRxTime;
    std::atomic<uint64_t>& LastEscTime;      // also set when a paste starts
    std::atomic<int32_t>& EchoLinesPending;  // counted down by the serial thread per LF
};

// Queues a string whole or not at all (the link's SendString).
using SendFunction = std::function<bool(std::string_view)>;

class PasteEngine {
  public:
    static constexpr int kIdleInterval = 300;  // Timer3 ms without a paste
    static constexpr int kPasteInterval = 15;  // Timer3 ms while pasting
    static constexpr uint64_t kBlockAfterEscMs = 1000;
    static constexpr uint64_t kEchoGiveUpMs = 180;
    // Once the board has echoed an LF in this paste, it is known to echo its lines: the echo
    // of each line is awaited this long from the line's send, however long the board is
    // silent while it digests the line before.
    static constexpr uint64_t kEchoWaitMs = 3000;
    static constexpr uint64_t kLinePauseMs = 300;
    static constexpr size_t kBlock = 80;
    static constexpr size_t kFastBlock = 40;  // above kFastBaud
    static constexpr int32_t kFastBaud = 120000;

    PasteEngine(Clock& clock, PasteLink link, SendFunction send)
        : clock_(clock), link_(link), send_(std::move(send)) {}

    // Normalises text (SUB kept, no padding) and, unless a paste runs or nothing is left,
    // makes it the paste that the next tick starts. True when a paste was set up.
    bool Start(std::string text);

    // "CANCEL paste", the full reset and the end of a paste.
    void Cancel();

    // One Timer3 tick without an XMODEM request.
    void Step();

    bool Running() const { return PastePos != 0; }
    // Bytes still to send, as the status bar shows them.
    int32_t Remaining() const { return PastePos == 0 ? 0 : PasteLen - PastePos + 1; }

    std::string PasteBuffer;
    int32_t PasteLen = 0;
    int32_t PastePos = 0;  // 1-based next byte; 0: no paste
    uint64_t PasteStartTime = 0;
    uint64_t PasteLastTime = 0;
    bool PasteAfterCR = false;
    uint64_t PasteCRTime = 0;
    int Timer3Interval = kIdleInterval;  // what the window's Timer3 should run at

  private:
    void BlockPhase(uint64_t now);
    void PacedPhase(uint64_t now);

    Clock& clock_;
    PasteLink link_;
    SendFunction send_;
    int32_t echoLeft_ = 0;   // EchoLinesPending as this engine last left it
    bool lfEchoed_ = false;  // the serial thread has counted an LF down in this paste
    uint64_t lineSentTime_ = 0;
};

}  // namespace pelmora
