// The receiving XMODEM engine fed random and mutated blocks. The byte 0xFE followed by n
// lets n * 4 ms pass and the engine look at the time, so gaps and time-outs are fuzzed too.
// It must never crash, never keep more than the blocks it acknowledged, and answer each byte
// with at most a NAK and a CAN.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "transfers/xmodem.h"

using namespace pelmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XmodemDownload down;
    XmodemOutput out;
    uint64_t now = 1000;
    down.Start(now, out);
    size_t acks = 0;
    for (size_t i = 0; i < size; ++i) {
        out.Clear();
        const bool wasFinished = down.Finished();
        const size_t before = down.Data().size();
        if (data[i] == 0xFE && i + 1 < size) {
            now += uint64_t(data[++i]) * 4;
            down.Tick(now, out);
        } else {
            down.Feed(data[i], ++now, out);
        }
        if (out.send.size() > 2) abort();
        if (wasFinished && (!out.send.empty() || down.Data().size() != before)) abort();
        for (char c : out.send)
            if (c == char(xmodem::ACK)) ++acks;
        if (down.Data().size() != down.BlocksAccepted() * xmodem::kData) abort();
        if (down.Data().size() > before + xmodem::kData) abort();
        if (down.BlocksAccepted() > acks) abort();
    }
    if (down.Result() == XmodemResult::Done) {
        const std::string text = down.FileText();
        if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) abort();
    }
    return 0;
}
