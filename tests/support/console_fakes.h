// Stand-ins for the diagnostics console's platform: memory that is a heap block, a server that
// runs until the test ends it, counted random bytes, recorded messages.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/console_platform.h"
#include "support/console_block.h"

namespace pelmora::test {

struct FakeMemory final : SharedMemory {
    uint8_t* Create(const std::string& name, size_t size, Failure& failure) override {
        names.push_back(name);
        sizes.push_back(size);
        failure = fail;
        return fail == Failure::None ? block.Bytes() : nullptr;
    }
    void RemoveNames() override { ++namesRemoved; }
    int namesRemoved = 0;
    Failure fail = Failure::None;
    std::vector<std::string> names;
    std::vector<size_t> sizes;
    HeapBlock block;
};

struct CountingRandom final : RandomSource {
    void Fill(uint8_t* p, size_t n) override {
        for (size_t i = 0; i < n; ++i) p[i] = next++;
    }
    uint8_t next = 0x01;
};

// A server that runs until the test ends it, with the exit code the test chooses.
struct FakeProcess final : ServerProcess {
    int Run(const std::string& name, const std::atomic<bool>& abandon) override {
        std::unique_lock<std::mutex> lock(m);
        names.push_back(name);
        ++runs;
        changed.notify_all();
        while (!exitCode) {
            if (abandon) return kAbandoned;
            changed.wait_for(lock, std::chrono::milliseconds(5));
        }
        const int code = *exitCode;
        exitCode.reset();
        return code;
    }
    void End(int code) {
        std::lock_guard<std::mutex> lock(m);
        exitCode = code;
        changed.notify_all();
    }
    int Runs() {
        std::lock_guard<std::mutex> lock(m);
        return runs;
    }
    std::mutex m;
    std::condition_variable changed;
    std::optional<int> exitCode;
    std::vector<std::string> names;
    int runs = 0;
};

struct RecordingMessages final : ServerMessages {
    void ShowServerMessage(std::string_view text) override {
        std::lock_guard<std::mutex> lock(m);
        log += std::string(text) + "\n";
    }
    std::string Log() {
        std::lock_guard<std::mutex> lock(m);
        return log;
    }
    std::mutex m;
    std::string log;
};

// All of them together, as a platform.
struct FakeConsole {
    FakeMemory memory;
    FakeProcess process;
    CountingRandom random;
    FixedTime time;
    RecordingMessages messages;
    ConsolePlatform Platform() { return {memory, process, random, time, messages}; }
};

}  // namespace pelmora::test
