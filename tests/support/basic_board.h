// A slow BASIC board at the far end of a pty: it takes received bytes into a small input
// buffer (dropping what does not fit, as a UART buffer would), echoes each character as it
// handles it, and after each line echoes LF and is busy for a while storing the line.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace pelmora::test {

class BasicBoard {
  public:
    BasicBoard(int fd, int digestMs, size_t inputBuffer = 256)
        : fd_(fd),
          digestMs_(digestMs),
          capacity_(inputBuffer),
          reader_([this] { Read(); }),
          worker_([this] { Work(); }) {}
    ~BasicBoard() {
        stop_ = true;
        cv_.notify_all();
        reader_.join();
        worker_.join();
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> g(m_);
        return lines_;
    }
    size_t LineCount() {
        std::lock_guard<std::mutex> g(m_);
        return lines_.size();
    }
    size_t Dropped() const { return dropped_; }

  private:
    void Read() {
        char buf[512];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0) continue;
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) continue;
            std::lock_guard<std::mutex> g(m_);
            for (ssize_t i = 0; i < n; ++i) {
                if (input_.size() >= capacity_)
                    ++dropped_;
                else
                    input_.push_back(buf[i]);
            }
            cv_.notify_all();
        }
    }
    void Work() {
        std::string line;
        while (!stop_) {
            char c;
            {
                std::unique_lock<std::mutex> g(m_);
                cv_.wait_for(g, std::chrono::milliseconds(5), [&] { return !input_.empty(); });
                if (input_.empty()) continue;
                c = input_.front();
                input_.pop_front();
            }
            (void)!write(fd_, &c, 1);
            if (c != '\r') {
                line += c;
                continue;
            }
            {
                std::lock_guard<std::mutex> g(m_);
                lines_.push_back(line);
            }
            line.clear();
            (void)!write(fd_, "\n", 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(digestMs_));
        }
    }

    int fd_;
    int digestMs_;
    size_t capacity_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<char> input_;
    std::vector<std::string> lines_;
    std::atomic<size_t> dropped_{0};
    std::atomic<bool> stop_{false};
    std::thread reader_;
    std::thread worker_;
};

// A BASIC program of n numbered lines, some short, some longer than one 80-byte block.
inline std::vector<std::string> BasicProgram(int n) {
    std::mt19937 rng{uint32_t(n)};
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) {
        std::string l = std::to_string(i * 10) + " ";
        switch (rng() % 4) {
            case 0: l += "PRINT \"LINE " + std::to_string(i) + "\""; break;
            case 1:
                l += "LET A" + std::to_string(i % 9) + " = A + " + std::to_string(rng() % 999);
                break;
            case 2:
                l += "IF X > " + std::to_string(rng() % 99) + " THEN GOTO " +
                     std::to_string(rng() % 5000);
                break;
            default:
                l += "REM ";
                for (size_t k = 0, len = 60 + rng() % 70; k < len; ++k) l += char('A' + rng() % 26);
        }
        lines.push_back(l);
    }
    return lines;
}

}  // namespace pelmora::test
