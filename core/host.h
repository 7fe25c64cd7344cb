// The whole boundary between the core and the window system: time, waiting, message boxes.
// The core calls only these; the Qt shell and the tests provide them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora {

// The system's 64-bit millisecond tick counter, and sleeping against it.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual uint64_t NowMs() const = 0;
    virtual void SleepMs(uint32_t ms) = 0;
};

// Real monotonic clock (std::chrono::steady_clock).
class SteadyClock final : public Clock {
  public:
    uint64_t NowMs() const override;
    void SleepMs(uint32_t ms) override;
};

// Deterministic clock for tests: sleeping advances time at once.
class FakeClock final : public Clock {
  public:
    explicit FakeClock(uint64_t start = 1000000) : now_(start) {}
    uint64_t NowMs() const override { return now_; }
    void SleepMs(uint32_t ms) override { now_ += ms; }
    void Advance(uint64_t ms) { now_ += ms; }
    void Set(uint64_t ms) { now_ = ms; }

  private:
    uint64_t now_;
};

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
};

// Dialogs for tests and headless tools: records the texts, answers with a preset choice.
class RecordingDialogs final : public Dialogs {
  public:
    void ShowMessage(std::string_view text) override {
        log += std::string(text) + "\n";
        ++count;
    }
    void ShowError(std::string_view caption, std::string_view text) override {
        log += std::string(caption) + ": " + std::string(text) + "\n";
        ++count;
    }
    void ShowWarning(std::string_view caption, std::string_view text) override {
        ShowError(caption, text);
    }
    Answer AbortRetryIgnore(std::string_view caption, std::string_view text) override {
        ShowError(caption, text);
        return answer;
    }
    Answer answer = Answer::Abort;
    std::string log;
    int count = 0;
};

}  // namespace pelmora
