// The local time of day that stamps each received-data block of the trace.
#pragma once

namespace pelmora {

struct ClockTime {
    int hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
};

class TimeOfDay {
  public:
    virtual ~TimeOfDay() = default;
    virtual ClockTime Now() const = 0;
};

// The system's local time (localtime_r of the real-time clock).
class LocalTimeOfDay final : public TimeOfDay {
  public:
    ClockTime Now() const override;
};

}  // namespace pelmora
