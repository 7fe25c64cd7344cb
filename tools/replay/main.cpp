// pelmora-replay: renders a captured session. Feeds received bytes (a file or standard input)
// through the receive pipeline from the start-up state and prints the screen. With --port it
// runs the program on a live line instead, carrying out scripted actions (keys, paste, XMODEM
// file answers, log) in order.
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/qt/qt_screen_fonts.h"
#include "app/settings_files.h"
#include "bench/feed_painting.h"
#include "core/host.h"
#include "core/qt/qt_image.h"
#include "diagnostics/console_ring.h"
#include "diagnostics/diag_trace.h"
#include "diagnostics/trace_ansi.h"
#include "pipeline/terminal.h"
#include "serial/link_send.h"
#include "serial/mode_string.h"
#include "serial/serial_link.h"
#include "settings/font_choice.h"
#include "settings/startup_settings.h"
#include "terminal/qt/qt_glyphs.h"
#include "tools/capture_send.h"
#include "tools/replay/replay_args.h"

using namespace pelmora;
using namespace pelmora::replay;

namespace {

// Dialogs of a headless open: every question is answered Abort, every text goes to stderr.
class StderrDialogs final : public Dialogs {
  public:
    void ShowMessage(std::string_view text) override { Print(text); }
    void ShowError(std::string_view, std::string_view text) override { Print(text); }
    void ShowWarning(std::string_view, std::string_view text) override { Print(text); }
    Answer AbortRetryIgnore(std::string_view, std::string_view text) override {
        Print(text);
        return Answer::Abort;
    }
    static void Print(std::string_view text) {
        std::string t(text);
        for (char& c : t)
            if (c == '\r') c = '\n';
        std::fprintf(stderr, "%s\n", t.c_str());
    }
};

// A diagnostic trace as the console server would show it, written to a file instead: the
// tool empties the ring after every block, so nothing is lost to a full ring.
class TraceFile {
  public:
    TraceFile(int32_t mode, const std::string& path) : path_(path) {
        if (path.empty()) return;
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_) {
            error_ = errno;
            return;
        }
        trace.Attach(reinterpret_cast<uint8_t*>(block_.data()));
        trace.DiagMode = mode;
    }
    ~TraceFile() { Close(); }
    bool Wanted() const { return !path_.empty(); }
    bool Open() const { return path_.empty() || file_; }
    const std::string& Path() const { return path_; }
    // The first error met, 0 for none.
    int Error() const { return error_; }

    void Drain() {
        if (!file_) return;
        ConsoleRing ring(reinterpret_cast<uint8_t*>(block_.data()));
        uint8_t b;
        while (ring.Read(b)) ansi_.Reader().Put(b);
        Write();
    }
    // The rest of the trace and the file's end; false when any of it could not be written (a
    // full disk shows only here, the writes before were buffered).
    bool Close() {
        if (!file_) return error_ == 0;
        Drain();
        ansi_.Finish();
        Write();
        trace.Detach();
        if (std::fclose(file_) != 0 && error_ == 0) error_ = errno ? errno : EIO;
        file_ = nullptr;
        return error_ == 0;
    }

    LocalTimeOfDay time;
    DiagTrace trace{time};

  private:
    std::vector<uint32_t> block_ = std::vector<uint32_t>(ConsoleRing::kBlockSize / 4, 0);
    void Write() {
        std::string& text = ansi_.Text();
        if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size() &&
            error_ == 0)
            error_ = errno ? errno : EIO;
        text.clear();
    }

    std::string path_;
    FILE* file_ = nullptr;
    int error_ = 0;
    AnsiTrace ansi_;
};

struct Traces {
    explicit Traces(const Options& opt)
        : rx(kDiagReceived, opt.traceRx), codes(kDiagSequences, opt.traceCodes) {}
    bool Open() const {
        for (const TraceFile* t : {&rx, &codes})
            if (!t->Open()) {
                std::fprintf(stderr, "pelmora-replay: cannot write %s: %s\n", t->Path().c_str(),
                             std::strerror(t->Error()));
                return false;
            }
        return true;
    }
    // The sinks the window's own trace would take, given to the files instead.
    void AttachTo(Terminal& term, SerialLink* link) {
        if (codes.Wanted()) {
            term.vt.trace = &codes.trace;
            term.gfx.trace = &codes.trace;
        }
        if (link && rx.Wanted()) link->RxDumpSink.store(&rx.trace, std::memory_order_release);
    }
    void Drain() {
        rx.Drain();
        codes.Drain();
    }
    // Both files ended; false, with the reason on stderr, for one that lost text.
    bool Close() {
        bool ok = true;
        for (TraceFile* t : {&rx, &codes})
            if (!t->Close()) {
                std::fprintf(stderr, "pelmora-replay: cannot write %s: %s\n", t->Path().c_str(),
                             std::strerror(t->Error()));
                ok = false;
            }
        return ok;
    }
    TraceFile rx, codes;
};

// QImage::save reports only what the encoder saw: the file's own write errors (a full disk)
// show when it is flushed and closed.
bool SavePng(const Bitmap& b, const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool encoded = BitmapImage(b).save(&file, "PNG");
    const bool flushed = file.flush();
    file.close();
    return encoded && flushed && file.error() == QFileDevice::NoError;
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

// The report's sent line shows at most this many bytes, so that a long input full of requests
// cannot take the tool's memory; the rest is counted and named on stderr.
constexpr size_t kKeptSent = size_t(1) << 20;

// The usual report: the 24 rows, cursor, sent bytes, pending bells, cell size.
void PrintScreen(Terminal& term, const std::string& sent, uint64_t notKept) {
    std::string out;
    for (int r = 1; r <= kRows; ++r) {
        out.append(term.screen.TextRow(r));
        out += '\n';
    }
    out += "cursor " + std::to_string(term.screen.CursorCol) + " " +
           std::to_string(term.screen.CursorRow) + "\n";
    out += "sent " + Hex(sent) + "\n";
    out += "bell " + std::to_string(term.screen.BellPending.load()) + "\n";
    out += "cell " + std::to_string(term.screen.CellWidth) + " " +
           std::to_string(term.screen.CellHeight) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (notKept > 0)
        std::fprintf(stderr,
                     "pelmora-replay: the sent line shows the first %zu bytes sent; %llu more "
                     "were sent\n",
                     sent.size(), static_cast<unsigned long long>(notKept));
}

bool SavePictures(Terminal& term, const Options& opt) {
    const Bitmap& picture = term.Compose();
    if (!opt.png.empty() && !SavePng(picture, opt.png)) {
        std::fprintf(stderr, "pelmora-replay: cannot write %s\n", opt.png.c_str());
        return false;
    }
    // The graphics layer alone, black where nothing is drawn.
    if (!opt.gfxPng.empty() && !SavePng(term.graphics.bitmap, opt.gfxPng)) {
        std::fprintf(stderr, "pelmora-replay: cannot write %s\n", opt.gfxPng.c_str());
        return false;
    }
    return true;
}

// Standard output takes the report: a report that did not reach it is a failure.
bool ReportWritten() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "pelmora-replay: cannot write to standard output: %s\n",
                 std::strerror(errno ? errno : EIO));
    return false;
}

// The run's outputs, each tried even when one before has failed.
int Outputs(Terminal& term, const Options& opt, Traces& traces) {
    const bool saved = SavePictures(term, opt);
    const bool traced = traces.Close();
    const bool reported = ReportWritten();
    return saved && traced && reported ? 0 : 2;
}

// The user's settings for a run of the tool: loaded as at start-up, never saved.
class ReadOnlySettings final : public ConfigStore {
  public:
    explicit ReadOnlySettings(Dialogs& dialogs) : files_(dialogs) {}
    bool Load(const StartupPaths& paths, Settings& s) override { return files_.Load(paths, s); }
    void SaveConfig(const std::string&, const Program&) override {}

  private:
    SettingsFiles files_;
};

// A headless program has nothing to ask: no connect dialog, no keys held.
class NoConnectDialog final : public ConnectDialogRunner {
  public:
    bool ShowConnectDialog(ConnectDialogValues&) override { return false; }
};

class NoKeysHeld final : public KeyStates {
  public:
    bool CapsLockOn() const override { return false; }
    bool ShiftDown() const override { return false; }
};

class SilentPlayer final : public SoundPlayer {
  public:
    void PlayAsync(const uint8_t*, size_t) override {}
};

// Keeps what the program queued to the link, for the report.
class SendRecord final : public SendTap, public SendPath {
  public:
    SendPath& Over(SendPath& link) override {
        link_ = &link;
        return *this;
    }
    LinkStateValue LinkState() const override { return link_->LinkState(); }
    uint32_t PastePos() const override { return link_->PastePos(); }
    bool SendString(std::string_view s) override {
        const bool queued = link_->SendString(s);
        if (!queued) return false;
        s = s.substr(0, 255);  // a send takes at most 255 bytes
        const size_t room = kKeptSent - std::min(kKeptSent, sent.size());
        sent.append(s.substr(0, room));
        notKept += s.size() - std::min(room, s.size());
        return true;
    }

    std::string sent;
    uint64_t notKept = 0;

  private:
    SendPath* link_ = nullptr;
};

// The next file dialog is answered with the path of the last --file (or of --paste and
// --log); without one it is cancelled. Either way it is noted on stderr.
class ToolFileDialogs final : public FileDialogs {
  public:
    bool Execute(const FileDialogOptions& options, std::string& fileName) override {
        std::string title(options.title);
        if (next.empty()) {
            std::fprintf(stderr, "file dialog \"%s\": cancelled\n", title.c_str());
            return false;
        }
        fileName = next;
        next.clear();
        std::fprintf(stderr, "file dialog \"%s\": %s\n", title.c_str(), fileName.c_str());
        return true;
    }
    // An answer that no dialog took is reported: a finished download may have been thrown
    // away for want of it, and the run ends with status 1.
    void Offer(const std::string& path) {
        DropUnused();
        next = path;
    }
    void DropUnused() {
        if (next.empty()) return;
        std::fprintf(stderr, "--file %s: no file dialog took it\n", next.c_str());
        next.clear();
        unused = true;
    }
    std::string next;
    bool unused = false;
};

// --type TEXT with its escapes: \r, \n, \e, \t, \\ and \xHH.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char e = s[++i];
        switch (e) {
            case 'r': out += '\r'; break;
            case 'n': out += '\n'; break;
            case 'e': out += '\x1b'; break;
            case 't': out += '\t'; break;
            case 'x':
                if (i + 2 < s.size() && std::isxdigit(uint8_t(s[i + 1])) &&
                    std::isxdigit(uint8_t(s[i + 2]))) {
                    out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    out += "\\x";
                }
                break;
            default: out += e;
        }
    }
    return out;
}

// Carries out the actions one after another on the running program.
class ActionRunner {
  public:
    ActionRunner(Program& p, ToolFileDialogs& files, const std::vector<Action>& actions)
        : p_(p), files_(files), actions_(actions) {}
    enum class Until { Started, PasteEnd, TransferEnd, Time };

    // Starts every action whose turn has come; true once all have ended.
    bool Step() {
        while (next_ < actions_.size() || started_) {
            if (started_ && !Ended()) return false;
            started_ = false;
            if (next_ == actions_.size()) break;
            Start(actions_[next_++]);
        }
        return true;
    }
    // The log the last --log opened; empty when none was opened.
    const std::string& OpenedLog() const { return log_; }

  private:
    void Start(const Action& a) {
        switch (a.kind) {
            case Action::Type:
                for (char c : Unescape(a.arg)) p_.KeyPress(c);
                break;
            case Action::Wait:
                until_ = Until::Time;
                waitEnd_ = p_.clock.NowMs() + a.ms;
                started_ = true;
                break;
            case Action::Press: {
                uint16_t key = 0;
                int ch = -1;
                KeyCode(a.arg, key, ch);
                // As the window does: key down, then its character unless the key down
                // consumed the key, then key up.
                uint16_t down = key, up = key;
                p_.KeyDown(down, 0);
                if (down != 0 && ch >= 0) {
                    char c = char(ch);
                    p_.KeyPress(c);
                }
                p_.KeyUp(up, 0);
                started_ = key == kVkF11 || key == kVkF12;
                until_ = Until::TransferEnd;
                break;
            }
            case Action::Paste:
                files_.Offer(a.arg);
                p_.StartPaste(PasteSource::TextFile);
                files_.next.clear();
                if (!p_.Transfer.Pasting())
                    std::fprintf(stderr, "paste of %s: nothing to send\n", a.arg.c_str());
                started_ = true;
                until_ = Until::PasteEnd;
                break;
            case Action::File: files_.Offer(a.arg); break;
            case Action::Log:
                files_.Offer(a.arg);
                p_.StartLog();
                files_.next.clear();
                log_ = p_.Term.screen.Logging ? a.arg : std::string();
                break;
        }
    }
    // A paste ends with its last byte; F11 or F12 once the announcement window has closed
    // with no transfer asked for, or the transfer it started has ended.
    bool Ended() const {
        const ReceivePump& pump = p_.Term.pump;
        switch (until_) {
            case Until::PasteEnd: return !p_.Transfer.Pasting();
            case Until::TransferEnd:
                return pump.XmodemWatch == 0 && !pump.XmodemRequest && !pump.XmodemRecvRequest &&
                       !pump.XmodemSendRequest;
            case Until::Time: return p_.clock.NowMs() >= waitEnd_;
            default: return true;
        }
    }

    Program& p_;
    ToolFileDialogs& files_;
    const std::vector<Action>& actions_;
    size_t next_ = 0;
    bool started_ = false;
    Until until_ = Until::Started;
    uint64_t waitEnd_ = 0;
    std::string log_;
};

// The message pumping of a headless run: a transfer waits inside one tick, pumping messages
// meanwhile, and the traces are emptied there too, or its blocks would overflow their ring.
class TraceDrainPump final : public MessagePump {
  public:
    explicit TraceDrainPump(Traces& traces) : traces_(traces) {}
    void ProcessMessages() override { traces_.Drain(); }

  private:
    Traces& traces_;
};

// A headless connection: the program as the window builds it, connected by the reconnect
// command with the given settings, its timers run in a loop until the link closes or the line
// has been quiet long enough.
int RunPort(const Options& opt) {
    PollClock clock;
    StderrDialogs dialogs;
    Traces traces(opt);
    TraceDrainPump pump(traces);
    QtGlyphRasterizer glyphs(kClassicFamily, 9);
    SilentPlayer player;
    NoKeysHeld keys;
    NoConnectDialog connectDialog;
    RunningParts parts;
    ReadOnlySettings config(dialogs);  // a tool run leaves the user's settings alone
    QtScreenFonts fonts;
    HeadlessView view;
    ToolFileDialogs files;
    SendRecord record;
    auto program = std::make_unique<Program>(
        ProgramServices{
            .clock = clock,
            .dialogs = dialogs,
            .pump = pump,
            .font = {glyphs, glyphs.TextWidth(), glyphs.TextHeight()},
            .player = player,
            .keys = keys,
            .connectDialog = connectDialog,
            .parts = parts,
            .config = config,
            .configFilePath = opt.config,
            .paletteFilePath = opt.palette,
            .files = &files,
            .clipboard = nullptr,
            .fonts = &fonts,
            .sendTap = &record,
        },
        view);
    Program& p = *program;
    SerialLink& link = p.Link;
    p.StartUp();
    p.Activate();
    if (!traces.Open()) return 2;
    traces.AttachTo(p.Term, &link);

    link.SavedPort = opt.port;
    link.SavedBaud = opt.baud;
    link.SavedFrame = opt.frame;
    p.Connect(false);
    if (link.Link() != kConnected) return 2;

    int32_t code = 0;
    auto showMessage = [&] {
        if (int32_t shown = p.ShowDeferredMessage()) code = shown;
    };
    // The first action starts before anything received has been shown.
    ActionRunner actions(p, files, opt.actions);
    bool actionsDone = actions.Step();
    uint64_t quietSince = clock.NowMs();
    uint64_t lastRx = link.LastRxTime.load();
    uint64_t lastSlowTick = clock.NowMs();
    while (link.Link() == kConnected) {
        p.Idle();
        p.ReceiveTick();
        traces.Drain();
        if (view.Timer3Enabled && clock.NowMs() - lastSlowTick >= uint64_t(view.Timer3Interval)) {
            lastSlowTick = clock.NowMs();
            p.TransferTick();
            showMessage();
        }
        if (!actionsDone && actions.Step()) {
            actionsDone = true;
            quietSince = clock.NowMs();
        }
        uint64_t rxTime = link.LastRxTime.load();
        if (rxTime != lastRx || !link.Rx().Empty() || !actionsDone) {
            lastRx = rxTime;
            quietSince = clock.NowMs();
        } else if (clock.NowMs() - quietSince >= opt.idleMs) {
            break;
        }
        clock.SleepMs(Program::kTimer1Interval);
    }
    // What arrived before the link closed is still shown.
    while (!link.Rx().Empty()) {
        p.Idle();
        p.ReceiveTick();
    }
    const int32_t linkState = link.Link();
    // Only a write that failed ends an opened log before the shut-down does: the window shows
    // it by the lamp going out, a scripted run by its status.
    const bool logCut = !actions.OpenedLog().empty() && !p.Term.screen.Logging;
    p.ShutDown();
    link.RxDumpSink.store(nullptr, std::memory_order_release);
    traces.Drain();
    showMessage();

    PrintScreen(p.Term, record.sent, record.notKept);
    std::printf("link %d %d\n", linkState, code);
    files.DropUnused();
    if (const int written = Outputs(p.Term, opt, traces)) return written;
    if (logCut) {
        std::fprintf(stderr, "--log %s: a write failed, so the log ends there\n",
                     actions.OpenedLog().c_str());
        return 2;
    }
    return files.unused ? 1 : 0;
}

// The capture, taken in pieces as it is fed: the tool's memory stays the same whatever the
// length of the input, a device or a pipe that never ends included.
class Capture {
  public:
    ~Capture() {
        if (fd_ > 0) close(fd_);
    }
    bool Open(const std::string& path) {
        name_ = path.empty() ? "standard input" : path;
        fd_ = path.empty() ? 0 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            std::fprintf(stderr, "pelmora-replay: cannot open %s: %s\n", path.c_str(),
                         std::strerror(errno));
        return fd_ >= 0;
    }
    // Fills buf as far as the input goes; false on a read error, which has been reported.
    bool Fill(uint8_t* buf, size_t size, size_t& got) {
        got = 0;
        while (got < size) {
            const ssize_t n = read(fd_, buf + got, size - got);
            if (n > 0) {
                got += size_t(n);
                continue;
            }
            if (n == 0) break;
            if (errno == EINTR) continue;
            std::fprintf(stderr, "pelmora-replay: cannot read %s: %s\n", name_.c_str(),
                         std::strerror(errno));
            return false;
        }
        return true;
    }

  private:
    int fd_ = -1;
    std::string name_;
};

int RunBench(Terminal& term, Capture& capture) {
    // The passes go over the whole capture again and again, so it is held whole, up to a size.
    constexpr size_t kMaxBench = size_t(64) << 20;
    std::vector<uint8_t> data(kMaxBench + 1);
    size_t size = 0;
    if (!capture.Fill(data.data(), data.size(), size)) return 1;
    if (size > kMaxBench) {
        std::fprintf(stderr, "pelmora-replay: --bench takes a capture of at most %zu MiB\n",
                     kMaxBench >> 20);
        return 1;
    }
    data.resize(size);
    data.shrink_to_fit();
    // One pass first, outside the measurement, as pelmora-bench-terminal does: the glyph
    // cache fills and the layer's pixels are touched once.
    bench::FeedPainting(term, data.data(), data.size());
    size_t total = 0;
    auto start = std::chrono::steady_clock::now();
    double seconds = 0;
    do {
        bench::FeedPainting(term, data.data(), data.size());
        total += data.size();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (seconds < 1.0 && !data.empty());
    std::printf("bytes=%zu seconds=%.3f MBps=%.2f\n", total, seconds,
                seconds > 0 ? double(total) / seconds / 1e6 : 0.0);
    return ReportWritten() ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    const ParseResult parsed = ParseArgs(std::vector<std::string>(argv + 1, argv + argc), opt);
    switch (parsed.outcome) {
        case ParseResult::Help:
            std::fputs(HelpText().c_str(), stdout);
            return ReportWritten() ? 0 : 2;
        case ParseResult::Version:
            std::printf("pelmora-replay %s\n", PELMORA_VERSION);
            return ReportWritten() ? 0 : 2;
        case ParseResult::Refused:
            std::fprintf(stderr, "pelmora-replay: %s\n", parsed.error.c_str());
            return 2;
        case ParseResult::Run: break;
    }

    // A write past the file-size limit (ulimit -f) fails with EFBIG, as a full disk would,
    // instead of ending the tool on the spot with its outputs unwritten.
    std::signal(SIGXFSZ, SIG_IGN);
    Capture capture;
    if (opt.port.empty() && !capture.Open(opt.input)) return 2;

    // Fonts need a GUI application, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    QGuiApplication app(qargc, argv);

    if (!opt.port.empty()) return RunPort(opt);

    SteadyClock clock;
    CaptureSend send(opt.connected ? kConnected : kOffline);
    send.keepAtMost = kKeptSent;
    auto rx = std::make_unique<RxRing>();
    StderrDialogs dialogs;
    QtScreenFonts fonts;  // outlives the terminal that draws with it
    Terminal term(clock, *rx, send, &dialogs);
    Settings settings;
    LoadStartupSettings({opt.config, opt.palette}, settings, dialogs);
    term.Configure(settings, fonts.Open(settings.Font));
    term.screen.RxOverload = opt.noPaint;

    if (opt.bench) return RunBench(term, capture);

    Traces traces(opt);
    if (!traces.Open()) return 2;
    traces.AttachTo(term, nullptr);
    // The received blocks of a capture: its pieces of at most one port read, the same
    // however the input arrives.
    constexpr size_t kBlock = 250;
    std::vector<uint8_t> piece(kBlock * 256);
    size_t got = 0;
    do {
        if (!capture.Fill(piece.data(), piece.size(), got)) return 1;
        for (size_t off = 0; off < got; off += kBlock) {
            const size_t n = std::min(kBlock, got - off);
            traces.rx.trace.RxDump(piece.data() + off, n);
            term.Feed(piece.data() + off, n);
            traces.Drain();
        }
    } while (got == piece.size());
    PrintScreen(term, send.sent, send.notKept);
    return Outputs(term, opt, traces);
}
