// pelmora-replay: renders a captured session. Feeds received bytes (a file or standard input)
// through the receive pipeline from the start-up state and prints the screen.
#include <QGuiApplication>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/host.h"
#include "app/terminal.h"
#include "terminal/qt/qt_glyphs.h"

using namespace pelmora;

namespace {

// Stands in for the serial link: records every answer the terminal hands over.
class RecordingSend final : public SendPath {
  public:
    int32_t LinkState() const override { return connected ? 2 : 0; }
    uint32_t PastePos() const override { return 0; }
    bool SendString(std::string_view s) override {
        sent.append(s.substr(0, 255));
        return true;
    }
    bool connected = false;
    std::string sent;
};

struct Options {
    std::string input;  // empty: standard input
    std::string png;
    std::string gfxPng;
    bool connected = false;
    bool noPaint = false;
    bool bench = false;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: pelmora-replay [--connected] [--png FILE] [--gfx-png FILE] [--no-paint] "
                 "[--bench] [FILE]\n");
    return 2;
}

bool SavePng(const Bitmap& b, const std::string& path) {
    QImage img(reinterpret_cast<const uchar*>(b.pixels.data()), b.width, b.height,
               b.width * int(sizeof(Pixel)), QImage::Format_RGB32);
    return img.save(QString::fromStdString(path), "PNG");
}

std::string Hex(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--connected")
            opt.connected = true;
        else if (a == "--no-paint")
            opt.noPaint = true;
        else if (a == "--bench")
            opt.bench = true;
        else if (a == "--png" && i + 1 < argc)
            opt.png = argv[++i];
        else if (a == "--gfx-png" && i + 1 < argc)
            opt.gfxPng = argv[++i];
        else if (!a.empty() && a[0] == '-' && a != "-")
            return Usage();
        else
            opt.input = a == "-" ? "" : a;
    }

    std::vector<uint8_t> data;
    {
        FILE* f = opt.input.empty() ? stdin : std::fopen(opt.input.c_str(), "rb");
        if (!f) {
            std::perror(opt.input.c_str());
            return 2;
        }
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
        if (f != stdin) std::fclose(f);
    }

    // Fonts need a GUI application, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    QGuiApplication app(qargc, argv);

    SteadyClock clock;
    RecordingSend send;
    send.connected = opt.connected;
    auto rx = std::make_unique<RxRing>();
    RecordingDialogs dialogs;
    Terminal term(clock, *rx, send, &dialogs);
    QtGlyphRasterizer glyphs(kClassicFamily, 9);
    term.Init(glyphs.TextWidth() + term.screen.CellAdjustW,
              glyphs.TextHeight() + term.screen.CellAdjustH, &glyphs);
    term.screen.RxOverload = opt.noPaint;

    if (opt.bench) {
        // Paint as the window would, but far more often than its 15 ms ticks.
        constexpr size_t kFlushEvery = 16384;
        size_t total = 0;
        auto start = std::chrono::steady_clock::now();
        double seconds = 0;
        do {
            for (size_t off = 0; off < data.size(); off += kFlushEvery) {
                size_t n = std::min(kFlushEvery, data.size() - off);
                term.Feed(data.data() + off, n);
                term.screen.Layer().Flush();
                total += n;
            }
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } while (seconds < 1.0 && !data.empty());
        std::printf("bytes=%zu seconds=%.3f MBps=%.2f\n", total, seconds,
                    seconds > 0 ? double(total) / seconds / 1e6 : 0.0);
        return 0;
    }

    term.Feed(data.data(), data.size());
    const Bitmap& picture = term.Compose();

    std::string out;
    for (int r = 1; r <= kRows; ++r) {
        out.append(term.screen.TextRow(r));
        out += '\n';
    }
    out += "cursor " + std::to_string(term.screen.CursorCol) + " " +
           std::to_string(term.screen.CursorRow) + "\n";
    out += "sent " + Hex(send.sent) + "\n";
    out += "bell " + std::to_string(term.screen.BellPending.load()) + "\n";
    out += "cell " + std::to_string(term.screen.CellWidth) + " " +
           std::to_string(term.screen.CellHeight) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);

    if (!opt.png.empty() && !SavePng(picture, opt.png)) {
        std::fprintf(stderr, "cannot write %s\n", opt.png.c_str());
        return 2;
    }
    // The graphics layer alone, black where nothing is drawn.
    if (!opt.gfxPng.empty() && !SavePng(term.graphics.bitmap, opt.gfxPng)) {
        std::fprintf(stderr, "cannot write %s\n", opt.gfxPng.c_str());
        return 2;
    }
    return 0;
}
