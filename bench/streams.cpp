#include "bench/streams.h"

#include <array>
#include <string>

namespace pelmora::bench {

namespace {

// splitmix64: small, fast and the same on every platform.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // lo..hi inclusive.
    int Range(int lo, int hi) { return lo + int(Next() % uint64_t(hi - lo + 1)); }

  private:
    uint64_t state_;
};

constexpr std::array<StreamInfo, 5> kStreams = {{
    {StreamKind::kPlainText, "plain text"},
    {StreamKind::kFullScreen, "full-screen"},
    {StreamKind::kRegionScroll, "region scroll"},
    {StreamKind::kRandom, "random"},
    {StreamKind::kColourful, "colourful"},
}};

// Text that looks like prose: words of letters and digits with single spaces between them.
void AppendWords(std::string& out, Rng& rng, int length) {
    static constexpr char kLetters[] = "etaoinshrdlucmfwypvbgkqjxzETAOINSHRD0123456789.,;:-";
    int word = rng.Range(1, 9);
    for (int i = 0; i < length; ++i) {
        if (word == 0) {
            out += ' ';
            word = rng.Range(1, 9);
        } else {
            out += kLetters[rng.Next() % (sizeof kLetters - 1)];
            --word;
        }
    }
}

void AppendPlainText(std::string& out, Rng& rng) {
    AppendWords(out, rng, 80);
    out += "\r\n";
}

void AppendFullScreen(std::string& out, Rng& rng) {
    out +=
        "\x1b[" + std::to_string(rng.Range(1, 24)) + ";" + std::to_string(rng.Range(1, 80)) + "H";
    switch (rng.Range(0, 7)) {
        case 0: out += "\x1b[0m"; break;
        case 1:
            out += "\x1b[1;" + std::to_string(30 + rng.Range(0, 7)) + ";" +
                   std::to_string(40 + rng.Range(0, 7)) + "m";
            break;
        case 2: out += "\x1b[" + std::to_string(30 + rng.Range(0, 7)) + "m"; break;
        case 3: out += "\x1b[7m"; break;
        default: break;  // keep the attributes
    }
    AppendWords(out, rng, rng.Range(1, 40));
    int erase = rng.Range(0, 99);
    if (erase < 15)
        out += "\x1b[K";
    else if (erase < 17)
        out += "\x1b[J";
    else if (erase < 18)
        out += "\x1b[2J";
}

// One rendition parameter: colours, their defaults, the styles and the reset.
std::string Rendition(Rng& rng) {
    switch (rng.Range(0, 9)) {
        case 0: return "0";
        case 1: return "1";
        case 2: return "2";
        case 3: return "4";
        case 4: return "7";
        case 5: return rng.Range(0, 1) ? "39" : "49";
        case 6:
        case 7: return std::to_string(30 + rng.Range(0, 7));
        default: return std::to_string(40 + rng.Range(0, 7));
    }
}

// A cursor position, then runs of one to six characters each behind its own SGR of one to
// three parameters (such as 0;7;30), and now and then an erase to the end of the line.
void AppendColourful(std::string& out, Rng& rng) {
    out +=
        "\x1b[" + std::to_string(rng.Range(1, 24)) + ";" + std::to_string(rng.Range(1, 80)) + "H";
    for (int runs = rng.Range(3, 8); runs > 0; --runs) {
        out += "\x1b[" + Rendition(rng);
        for (int k = rng.Range(0, 2); k > 0; --k) out += ";" + Rendition(rng);
        out += 'm';
        AppendWords(out, rng, rng.Range(1, 6));
    }
    if (rng.Range(0, 9) == 0) out += "\x1b[K";
}

void AppendRegionLine(std::string& out, Rng& rng) {
    AppendWords(out, rng, rng.Range(1, 80));
    out += "\r\n";
}

}  // namespace

std::span<const StreamInfo> AllStreams() {
    return kStreams;
}

std::vector<uint8_t> MakeStream(StreamKind kind, size_t bytes, uint64_t seed) {
    Rng rng(seed * 0x100000001B3ull + uint64_t(kind));
    std::string out;
    out.reserve(bytes + 256);
    switch (kind) {
        case StreamKind::kPlainText:
            while (out.size() < bytes) AppendPlainText(out, rng);
            break;
        case StreamKind::kFullScreen:
            out += "\x1b[2J";
            while (out.size() < bytes) AppendFullScreen(out, rng);
            break;
        case StreamKind::kRegionScroll:
            // Every line feed from the region's bottom row on scrolls rows 5..20.
            out += "\x1b[5;20r\x1b[20;1H";
            while (out.size() < bytes) AppendRegionLine(out, rng);
            break;
        case StreamKind::kColourful:
            out += "\x1b[2J";
            while (out.size() < bytes) AppendColourful(out, rng);
            break;
        case StreamKind::kRandom:
            while (out.size() < bytes) {
                uint64_t r = rng.Next();
                for (int i = 0; i < 8; ++i) out += char(uint8_t(r >> (8 * i)));
            }
            break;
    }
    out.resize(bytes);
    return {out.begin(), out.end()};
}

}  // namespace pelmora::bench
