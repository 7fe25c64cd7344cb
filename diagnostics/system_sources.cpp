// The system's clock of the day and random bytes.
#include <sys/random.h>

#include <ctime>
#include <random>

#include "diagnostics/random_source.h"
#include "diagnostics/time_of_day.h"

namespace pelmora {

ClockTime LocalTimeOfDay::Now() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    const time_t secs = ts.tv_sec;
    localtime_r(&secs, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec, int(ts.tv_nsec / 1000000)};
}

void SystemRandom::Fill(uint8_t* p, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t got = getrandom(p + done, n - done, 0);
        if (got <= 0) break;
        done += size_t(got);
    }
    // getrandom only fails on kernels without it; fall back to the library's source.
    if (done < n) {
        std::random_device rd;
        for (; done < n; ++done) p[done] = uint8_t(rd());
    }
}

}  // namespace pelmora
