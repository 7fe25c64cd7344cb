// What the core needs from the system around it: time, waiting and message boxes. The Qt
// shell, the headless tool and the tests each provide their own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelmora {

// The system's 64-bit millisecond tick counter, and sleeping against it.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual uint64_t NowMs() const = 0;
    virtual void SleepMs(uint32_t ms) = 0;
    // Sleeps at most ms, less once one of fds can be read (a port with bytes waiting, a wake-up
    // given; negative entries are left out): bit i of the result is set for fds[i] then, and
    // the result is 0 when the time ran out. A clock with no real time behind it lets the whole
    // time pass.
    virtual uint32_t WaitMs(uint32_t ms, std::span<const int> fds) {
        (void)fds;
        SleepMs(ms);
        return 0;
    }
};

// Real monotonic clock (std::chrono::steady_clock). Its waits run their full time; the
// serial layer's PollClock is the same clock with waits that watch their descriptors.
class SteadyClock : public Clock {
  public:
    uint64_t NowMs() const override;
    void SleepMs(uint32_t ms) override;
};

// Milliseconds from stamp to now, 0 when the stamp is newer: another thread may stamp it
// between the reading of now and the reading of the stamp.
constexpr uint64_t ElapsedMs(uint64_t now, uint64_t stamp) {
    return now > stamp ? now - stamp : 0;
}

// Lets the window system handle its pending events while the main thread waits.
class MessagePump {
  public:
    virtual ~MessagePump() = default;
    virtual void ProcessMessages() = 0;
};

class NullPump final : public MessagePump {
  public:
    void ProcessMessages() override {}
};

// Modal message boxes. Texts break lines at CR.
class Dialogs {
  public:
    enum class Answer { Abort, Retry, Ignore, Ok };
    virtual ~Dialogs() = default;
    virtual void ShowMessage(std::string_view text) = 0;
    // An error (error icon) or a warning (warning icon), each with a single OK button.
    virtual void ShowError(std::string_view caption, std::string_view text) = 0;
    virtual void ShowWarning(std::string_view caption, std::string_view text) = 0;
    // A warning with the buttons Abort, Retry and Ignore.
    virtual Answer AbortRetryIgnore(std::string_view caption, std::string_view text) = 0;
    // Closes the warning with this caption and text while it is showing, because what it says
    // no longer holds (a lost port that is back). Boxes that are not left open need nothing.
    virtual void CloseWarning(std::string_view caption, std::string_view text) {
        (void)caption;
        (void)text;
    }
};

}  // namespace pelmora
