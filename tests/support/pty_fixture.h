// Pseudo-terminal pairs and small port/clock doubles for the serial tests. The link opens
// the slave by path, as it would a USB adapter; the test plays the far end on the master.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/host.h"
#include "serial/open_port.h"
#include "serial/posix_port.h"
#include "serial/serial_link.h"
#include "serial/serial_thread.h"

namespace pelmora::test {

class PtyPair {
  public:
    PtyPair() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            throw std::runtime_error("no pty");
        slavePath = ptsname(master);
        // Held so the slave exists between tests steps; the link opens its own descriptor.
        slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~PtyPair() {
        CloseMaster();
        if (slave >= 0) close(slave);
    }
    void CloseMaster() {
        if (master >= 0) close(master);
        master = -1;
    }
    void Write(const std::string& s) const {
        size_t done = 0;
        while (done < s.size()) {
            ssize_t w = write(master, s.data() + done, s.size() - done);
            if (w <= 0) throw std::runtime_error("pty write");
            done += static_cast<size_t>(w);
        }
    }
    // Reads until n bytes arrived or the time is up.
    std::string Read(size_t n, int ms = 2000) const {
        std::string out;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (out.size() < n && std::chrono::steady_clock::now() < until) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buf[4096];
            ssize_t r = read(master, buf, std::min(sizeof buf, n - out.size()));
            if (r <= 0) break;
            out.append(buf, static_cast<size_t>(r));
        }
        return out;
    }
    // Waits until the slave side has n bytes queued (the pty moves them asynchronously).
    bool WaitQueued(uint32_t n) const {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < until) {
            int q = 0;
            if (ioctl(slave, FIONREAD, &q) == 0 && static_cast<uint32_t>(q) >= n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    int master = -1;
    int slave = -1;
    std::string slavePath;
};

// Waits in real time for cond, up to two seconds.
inline bool Eventually(const std::function<bool()>& cond,
                       std::chrono::milliseconds bound = std::chrono::seconds(2)) {
    auto until = std::chrono::steady_clock::now() + bound;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The real POSIX layer, with calls counted and recorded, and optional injected failures.
class TapPortIo final : public PortIo {
  public:
    enum class Call { Open, Setup, SetState, SetTimeouts, Queue, Read, Write, Probe, Escape };
    struct Inject {
        Call call;
        int err;     // returned instead of calling the layer, when not 0
        bool fault;  // throws instead
    };

    int Open(std::string_view n, PortFd& fd) override {
        return Do(Call::Open, [&] { return real.Open(n, fd); });
    }
    int Setup(PortFd fd) override {
        return Do(Call::Setup, [&] { return real.Setup(fd); });
    }
    int SetState(PortFd fd, const LineSettings& s) override {
        return Do(Call::SetState, [&] { return real.SetState(fd, s); });
    }
    int SetTimeouts(PortFd fd) override {
        return Do(Call::SetTimeouts, [&] { return real.SetTimeouts(fd); });
    }
    int QueueCount(PortFd fd, uint32_t& c) override {
        return Do(Call::Queue, [&] { return real.QueueCount(fd, c); });
    }
    int Read(PortFd fd, uint8_t* b, uint32_t n, uint32_t& got) override {
        readSizes.push_back(n);
        if (onRead) onRead();
        return Do(Call::Read, [&] { return real.Read(fd, b, n, got); });
    }
    int WriteAll(PortFd fd, const uint8_t* b, uint32_t n,
                 const std::atomic<LinkStateValue>* linkState) override {
        return Do(Call::Write, [&] { return real.WriteAll(fd, b, n, linkState); });
    }
    int Probe(std::string_view n) override {
        return Do(Call::Probe, [&] { return real.Probe(n); });
    }
    bool DeviceGone(PortFd fd, std::string_view n, int err) override {
        return real.DeviceGone(fd, n, err);
    }
    int Escape(PortFd fd, EscapeFunction f) override {
        const int r = Do(Call::Escape, [&] { return real.Escape(fd, f); });
        escapes.push_back({fd, f, r});
        return r;
    }
    int ModemStatus(PortFd fd, uint32_t& bits) override { return real.ModemStatus(fd, bits); }
    void Close(PortFd fd) override { real.Close(fd); }
    std::string ErrorText(int err) override { return real.ErrorText(err); }

    struct EscapeCall {
        PortFd fd;
        EscapeFunction function;
        int result;
    };
    int calls = 0;
    std::vector<uint32_t> readSizes;
    std::vector<EscapeCall> escapes;
    std::vector<Inject> inject;
    std::function<void()> onRead;
    PosixPortIo real;

  private:
    template <typename F>
    int Do(Call c, F f) {
        ++calls;
        for (const Inject& i : inject) {
            if (i.call != c) continue;
            if (i.fault) throw std::runtime_error("injected fault");
            if (i.err) return i.err;
        }
        return f();
    }
};

// Dialogs that answer abort-retry-ignore from a script (the last answer repeats).
class ScriptedDialogs final : public Dialogs {
  public:
    void ShowMessage(std::string_view t) override { texts.emplace_back(t); }
    void ShowError(std::string_view c, std::string_view t) override {
        kinds.emplace_back("error");
        captions.emplace_back(c);
        texts.emplace_back(t);
        if (onShow) onShow();
    }
    void ShowWarning(std::string_view c, std::string_view t) override {
        kinds.emplace_back("warning");
        captions.emplace_back(c);
        texts.emplace_back(t);
        if (onShow) onShow();
    }
    Answer AbortRetryIgnore(std::string_view c, std::string_view t) override {
        kinds.emplace_back("question");
        captions.emplace_back(c);
        texts.emplace_back(t);
        ++questions;
        if (answers.empty()) return Answer::Abort;
        Answer a = answers.front();
        if (answers.size() > 1) answers.erase(answers.begin());
        return a;
    }
    void CloseWarning(std::string_view c, std::string_view t) override {
        closed.push_back(std::string(c) + ": " + std::string(t));
    }
    std::vector<Answer> answers;
    std::vector<std::string> kinds, captions, texts;
    std::vector<std::string> closed;  // "caption: text" of each CloseWarning
    int questions = 0;
    std::function<void()> onShow;
};

// A scratch folder removed at the end of the test.
struct TempDir {
    TempDir() {
        char tmpl[] = "/tmp/pelmora-serial-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// A link on the real clock, opened on a pty's slave, with its serial thread running once
// Connect() has succeeded.
struct LiveLink {
    bool Connect(int32_t baud = 9600) {
        bool paused = false;
        OpenPort(link, dialogs, clock, pty.slavePath, baud, 8, 0, 1, paused);
        if (!link.Connected()) return false;
        thread.Start();
        return true;
    }
    PollClock clock;
    SerialLink link{clock};
    ScriptedDialogs dialogs;
    PtyPair pty;
    TSerialThread thread{link};
};

}  // namespace pelmora::test
