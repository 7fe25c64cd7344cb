// lrzsz's rx and sx as the far end of a link under test: each runs on a pty of its own, and
// a bridge thread joins that pty to the link's. The upload's stand-in board answers the CAN
// with ACK and starts rx when the command comes again.
//
// The peer's pty is made raw before the peer exists: a new pty is cooked, and there NAK is
// the line-kill character, so a NAK bridged across before the peer had set its own modes
// would be eaten by the line discipline.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace pelmora::test {

class PeerProcess {
  public:
    // Starts argv[0] with its stdin and stdout on a new pty, in folder cwd.
    bool Spawn(const std::vector<std::string>& argv, const std::string& cwd) {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
        const std::string slave = ptsname(master);
        held = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        if (held < 0 || tcgetattr(held, &t) != 0) return false;
        cfmakeraw(&t);
        if (tcsetattr(held, TCSANOW, &t) != 0) return false;
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            setsid();
            int s = open(slave.c_str(), O_RDWR);  // becomes the controlling tty
            int null = open("/dev/null", O_WRONLY);
            dup2(s, 0);
            dup2(s, 1);
            dup2(null, 2);
            if (chdir(cwd.c_str()) != 0) _exit(126);
            setenv("LD_PRELOAD", PELMORA_NO_TCFLUSH_SO, 1);
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        return true;
    }
    // True once the peer is blocked reading its stdin (it has set its modes and listens),
    // within the bound.
    bool WaitReading(int boundMs = 20000) const {
        const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
        for (int waited = 0; waited < boundMs; ++waited) {
            char buf[64] = {};
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return false;
            const ssize_t n = read(fd, buf, sizeof buf - 1);
            close(fd);
            // "<syscall number> <first argument> ...": read(2) is 0, stdin is 0x0.
            if (n > 0 && strncmp(buf, "0 0x0 ", 6) == 0) return true;
            usleep(1000);
        }
        return false;
    }
    // The exit status once the process has ended, or -1 while it runs.
    int Poll() {
        if (pid <= 0) return status;
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid) {
            pid = -1;
            status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
        }
        return pid <= 0 ? status : -1;
    }
    ~PeerProcess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
        if (held >= 0) close(held);
    }
    int master = -1;
    // The slave, held open for the peer's life: a master whose slave is not open polls as
    // hung up, and the bridge would block reading it before the peer had opened its side.
    int held = -1;
    pid_t pid = -1;
    int status = -1;
};

// One direction of a serial line at a given rate: bytes wait their turn on the wire, and an
// idle line saves up no time. Rate 0 passes every byte on at once.
class PacedLine {
  public:
    explicit PacedLine(uint32_t bytesPerSecond) : rate_(bytesPerSecond) {}
    void Put(const char* p, size_t n) {
        if (queue_.empty()) since_ = std::chrono::steady_clock::now();
        queue_.append(p, n);
    }
    // The bytes whose time on the wire is over, written to fd (a blocking pty master).
    void Deliver(int fd) {
        if (queue_.empty()) return;
        size_t n = queue_.size();
        if (rate_ != 0) {
            const auto now = std::chrono::steady_clock::now();
            const double due = std::chrono::duration<double>(now - since_).count() * rate_;
            n = std::min(n, size_t(due));
            if (n == 0) return;
            since_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(double(n) / rate_));
        }
        size_t done = 0;
        while (done < n) {
            const ssize_t w = write(fd, queue_.data() + done, n - done);
            if (w <= 0) break;
            done += size_t(w);
        }
        queue_.erase(0, n);
    }
    bool Idle() const { return queue_.empty(); }

  private:
    uint32_t rate_;
    std::string queue_;
    std::chrono::steady_clock::time_point since_;
};

// A board's side of an upload before rx runs, for a Bridge: a CAN cancels its pending
// command and is answered with ACK; "XMODEM RECEIVE" and CR, the command sent again, starts rx.
class RxBoardCommand {
  public:
    explicit RxBoardCommand(int linkMaster) : master_(linkMaster) {}
    bool operator()(uint8_t b) {
        if (b == 0x18) {
            const char ack = 0x06;
            (void)!write(master_, &ack, 1);
            return false;
        }
        line_ += char(b);
        static constexpr char kCommand[] = "XMODEM RECEIVE\r";
        constexpr size_t n = sizeof kCommand - 1;
        return line_.size() >= n && line_.compare(line_.size() - n, n, kCommand) == 0;
    }

  private:
    int master_;
    std::string line_;
};

// Copies bytes both ways between the link's pty master and a peer, until the peer has ended
// and its last bytes are across, each way at most at the rate given (bytes per second; 0: as
// fast as the ptys go). Before the peer starts, board() sees every byte from the link and may
// answer it; it returns true when the peer should be started (the byte is the last of its
// command and is not passed on). Without a board the peer starts at once.
class Bridge {
  public:
    template <typename Board, typename Start>
    Bridge(int linkMaster, Board board, Start start, uint32_t bytesPerSecond = 0)
        : toPeer_(bytesPerSecond),
          toLink_(bytesPerSecond),
          thread_([this, linkMaster, board, start]() mutable {
              Run(linkMaster, board, start, false);
          }) {}
    template <typename Start>
    Bridge(int linkMaster, Start start, uint32_t bytesPerSecond = 0)
        : toPeer_(bytesPerSecond),
          toLink_(bytesPerSecond),
          thread_([this, linkMaster, start]() mutable {
              auto none = [](uint8_t) { return false; };
              Run(linkMaster, none, start, true);
          }) {}
    ~Bridge() {
        stop_ = true;
        thread_.join();
    }
    // Set once the peer has been started (its PeerProcess may then be read).
    std::atomic<bool> peerStarted{false};
    std::atomic<bool> peerDone{false};
    std::atomic<int> peerStatus{-1};

  private:
    template <typename Board, typename Start>
    void Run(int link, Board& board, Start& start, bool startNow) {
        PeerProcess* peer = startNow ? start() : nullptr;
        if (peer) peerStarted = true;
        char buf[4096];
        while (!stop_) {
            pollfd p[2] = {{link, POLLIN, 0}, {peer ? peer->master : -1, POLLIN, 0}};
            // Bytes on the wire are looked at every millisecond.
            poll(p, peer ? 2 : 1, toPeer_.Idle() && toLink_.Idle() ? 5 : 1);
            if (p[0].revents & POLLIN) {
                ssize_t n = read(link, buf, sizeof buf);
                for (ssize_t i = 0; i < n && !peer; ++i)
                    if (board(uint8_t(buf[i]))) {
                        peer = start();
                        if (peer) peerStarted = true;
                        // Whatever followed the command belongs to the peer.
                        if (peer && i + 1 < n) toPeer_.Put(buf + i + 1, size_t(n - i - 1));
                        n = 0;
                    }
                if (peer && n > 0) toPeer_.Put(buf, size_t(n));
            }
            if (peer && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                ssize_t n = read(peer->master, buf, sizeof buf);
                if (n > 0) toLink_.Put(buf, size_t(n));
            }
            if (peer) toPeer_.Deliver(peer->master);
            toLink_.Deliver(link);
            if (peer && !peerDone && peer->Poll() >= 0) {
                // Drain what the peer left in its pty, and let it cross the line.
                for (;;) {
                    pollfd q{peer->master, POLLIN, 0};
                    if (poll(&q, 1, 20) <= 0 || !(q.revents & POLLIN)) break;
                    ssize_t n = read(peer->master, buf, sizeof buf);
                    if (n <= 0) break;
                    toLink_.Put(buf, size_t(n));
                }
                while (!toLink_.Idle() && !stop_) {
                    toLink_.Deliver(link);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                peerStatus = peer->status;
                peerDone = true;
            }
        }
    }
    std::atomic<bool> stop_{false};
    PacedLine toPeer_;
    PacedLine toLink_;
    std::thread thread_;
};

}  // namespace pelmora::test
