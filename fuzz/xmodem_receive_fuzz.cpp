// The receiving XMODEM engine fed a sender's blocks through a noisy line. The input is a run
// of records, each a head byte h:
// - when bit 7 of h is set, a byte g follows for a pause of g * 4 ms, after which the engine
//   looks at the time (so gaps and time-outs are fuzzed too);
// - then, by bits 5 and 6: noise ((h & 31) + 1 bytes of the input, anything at all), the
//   sender's next block (bit 0: its last block again; bit 1: one byte of it spoilt), or the
//   sender's EOT. The sender sends no block after its first EOT. Each byte is fed 1 ms after
//   the one before.
// It must never crash, never keep more than the blocks it acknowledged, and answer each byte
// with at most two bytes. And it must never end as a success with fewer blocks saved than the
// sender sent before its last EOT, unless the noise alone made the end (two EOTs of its own in
// a row, or one followed by silence) or made a block of its own that was taken.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "transfers/xmodem.h"

using namespace pelmora;

namespace {
std::string SenderData(uint8_t number) {
    std::string d(xmodem::kData, '\0');
    for (size_t i = 0; i < d.size(); ++i) d[i] = char(number * 7 + i * 13);
    return d;
}
}  // namespace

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

    enum class Source { None, Noise, Sender };
    Source lastSource = Source::None;  // of the last byte fed
    bool lastWasEot = false, beforeWasNoiseEot = false;
    bool forgedEnd = false;    // the noise alone ended the file
    bool forgedBlock = false;  // the noise made a block that was acknowledged
    auto feed = [&](uint8_t b, Source src) {
        const bool wasFinished = down.Finished();
        beforeWasNoiseEot = lastWasEot && lastSource == Source::Noise;
        const size_t acksBefore = acks;
        step([&] { down.Feed(b, ++now, out); });
        if (src == Source::Noise && acks > acksBefore && !down.Finished()) forgedBlock = true;
        if (!wasFinished && down.Result() == XmodemResult::Done)
            forgedEnd = src == Source::Noise && beforeWasNoiseEot;
        lastSource = src;
        lastWasEot = b == xmodem::EOT;
    };
    auto tick = [&] {
        const bool wasFinished = down.Finished();
        step([&] { down.Tick(now, out); });
        if (!wasFinished && down.Result() == XmodemResult::Done)
            forgedEnd = lastSource == Source::Noise;
    };

    uint8_t senderBlock = 0;
    size_t senderBlocks = 0;  // distinct blocks sent
    bool senderEot = false;
    size_t blocksBeforeLastEot = 0;
    size_t i = 0;
    while (i < size) {
        const uint8_t head = data[i++];
        if ((head & 128u) && i < size) {
            now += uint64_t(data[i++]) * 4;
            tick();
        }
        const unsigned kind = (head >> 5) & 3u;
        if (kind < 2) {
            for (size_t n = (head & 31u) + 1; n > 0 && i < size; --n)
                feed(data[i++], Source::Noise);
            continue;
        }
        // The sender's bytes start where a block would: noise that left a block open is
        // ended by the gap first.
        if (!down.Finished() && down.Deadline() == now + xmodem::kGapMs) {
            now += xmodem::kGapMs + 1;
            tick();
        }
        if (kind == 3) {
            senderEot = true;
            blocksBeforeLastEot = senderBlocks;
            feed(xmodem::EOT, Source::Sender);
            continue;
        }
        if (senderEot) continue;
        if (!(head & 1u) || senderBlocks == 0) {
            ++senderBlock;
            ++senderBlocks;
        }
        std::string block = XmodemBlock(senderBlock, SenderData(senderBlock));
        if (head & 2u) block[3 + (head >> 2) % 8 * 16] ^= 0x5A;
        for (char c : block) feed(uint8_t(c), Source::Sender);
    }
    if (down.Result() == XmodemResult::Done) {
        const std::string text = down.FileText();
        if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) abort();
        if (senderEot && !forgedEnd && !forgedBlock && down.BlocksAccepted() < blocksBeforeLastEot)
            abort();
    }
    return 0;
}
