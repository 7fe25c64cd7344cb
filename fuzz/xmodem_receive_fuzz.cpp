// The receiving XMODEM engine fed random and mutated blocks. The input is a run of records:
// a head byte h, then, when bit 7 of h is set, a byte g for a pause of g * 4 ms after which
// the engine looks at the time (so gaps and time-outs are fuzzed too), then (h & 127) + 1
// bytes fed 1 ms apart.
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
    // One feed or tick, and what must hold after it.
    auto step = [&](auto&& act) {
        out.Clear();
        const bool wasFinished = down.Finished();
        const size_t before = down.Data().size();
        act();
        if (out.send.size() > 2) abort();
        if (wasFinished && (!out.send.empty() || down.Data().size() != before)) abort();
        for (char c : out.send)
            if (c == char(xmodem::ACK)) ++acks;
        if (down.Data().size() != down.BlocksAccepted() * xmodem::kData) abort();
        if (down.Data().size() > before + xmodem::kData) abort();
        if (down.BlocksAccepted() > acks) abort();
    };
    size_t i = 0;
    while (i < size) {
        const uint8_t head = data[i++];
        if ((head & 128u) && i < size) {
            now += uint64_t(data[i++]) * 4;
            step([&] { down.Tick(now, out); });
        }
        for (size_t n = (head & 127u) + 1; n > 0 && i < size; --n)
            step([&] { down.Feed(data[i++], ++now, out); });
    }
    if (down.Result() == XmodemResult::Done) {
        const std::string text = down.FileText();
        if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) abort();
    }
    return 0;
}
