#pragma once

namespace kestrum {

// The parts of the local time that schedule entries name.
struct LocalTime {
  int hour = 0;     // 0-23
  int minute = 0;   // 0-59
  int day = 1;      // day of the month, 1-31
  int weekday = 0;  // 0 Sunday to 6 Saturday
};

// Where the schedule reads the time; tests put a clock of their own in.
class LocalClock {
 public:
  virtual ~LocalClock() = default;
  // The current local time.
  virtual LocalTime Now() const = 0;
};

// The machine's clock in the local time zone.
class SystemLocalClock final : public LocalClock {
 public:
  LocalTime Now() const override;
};

}  // namespace kestrum
