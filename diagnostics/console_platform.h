// What the diagnostics console takes from the system: shared blocks, server processes, random
// bytes for the block's name, the time of day for the dumps, and a way for the watcher's
// messages to reach the user.
#pragma once

#include "diagnostics/posix_process.h"
#include "diagnostics/posix_shm.h"
#include "diagnostics/random_source.h"
#include "diagnostics/run_server_thread.h"
#include "diagnostics/server_process.h"
#include "diagnostics/shared_memory.h"
#include "diagnostics/time_of_day.h"

namespace pelmora {

struct ConsolePlatform {
    SharedMemory& memory;
    ServerProcess& process;
    RandomSource& random;
    const TimeOfDay& time;
    ServerMessages& messages;
};

// The system's own, apart from the messages, which the window brings.
struct SystemConsoleParts {
    PosixSharedMemory memory;
    PosixServerProcess process;
    SystemRandom random;
    LocalTimeOfDay time;
    ConsolePlatform With(ServerMessages& messages) {
        return {memory, process, random, time, messages};
    }
};

}  // namespace pelmora
