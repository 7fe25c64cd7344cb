// The diagnostic trace: received blocks (mode 1) or finished escape sequences and graphics
// commands (mode 2) as coloured text in the console ring. Bytes 0x80 and above in the text
// are colour bytes: the console shows the rest with the attribute byte AND 0x7F.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/rx_block_sink.h"
#include "core/trace_sink.h"
#include "diagnostics/console_ring.h"
#include "diagnostics/time_of_day.h"

namespace pelmora {

// Colour bytes of the trace text.
enum TraceColour : uint8_t {
    kTraceNormal = 0x8F,  // bright white on black; also the reset before each line break
    kTraceHeader = 0x8E,  // yellow on black
    kTraceTokenA = 0xBF,  // bright white on cyan
    kTraceTokenB = 0xAF,  // bright white on green
    kTraceFail = 0xCF,    // bright white on red
};

// The trace modes: off, received data, escape sequences and graphics commands.
inline constexpr int32_t kDiagOff = 0;
inline constexpr int32_t kDiagReceived = 1;
inline constexpr int32_t kDiagSequences = 2;

class DiagTrace final : public TraceSink, public RxBlockSink {
  public:
    explicit DiagTrace(const TimeOfDay& time) : time_(time) {}
    DiagTrace() : time_(localTime_) {}  // the system's local time

    // One of the kDiag values. Written by the menu (main thread) and reset by the server
    // watcher; each producer tests it itself.
    std::atomic<int32_t> DiagMode{kDiagOff};

    // The mapped ring, once diagnostics have been switched on; until then nothing is written.
    // Detaching waits until no producer is inside the ring, so the block can then be unmapped.
    void Attach(uint8_t* block);
    void Detach();
    bool Attached() const { return block_.load(std::memory_order_acquire) != nullptr; }

    // Appends text to the ring.
    void ConsoleWrite(std::string_view text);

    // A block the serial thread has just read from the port; traced in mode 1.
    void RxDump(const uint8_t* data, size_t n) override;

    // Ends of sequences as the interpreters report them (buffer with ESC or DLE first); one
    // line each in mode 2.
    void EscPass(std::string_view seq) override;
    void EscFail(std::string_view seq) override;
    void DlePass(std::string_view cmd) override;
    void DleFail(std::string_view cmd) override;

    // Drops the text no server will read (the watcher, after a server has ended).
    void DropUnread();

  private:
    // One producer at a time. The serial thread writes in mode 1 and the main thread in mode
    // 2; only while the user switches modes can both be writing. Each record (a dump, a line)
    // is written under a flag taken without waiting: a producer that finds it taken drops its
    // record, as it would drop bytes on a full ring, so neither thread ever blocks.
    class Producer;
    void TakeFlagWaiting();

    LocalTimeOfDay localTime_;
    const TimeOfDay& time_;
    std::atomic<uint8_t*> block_{nullptr};
    std::atomic<bool> busy_{false};
};

}  // namespace pelmora
