#pragma once
// Wall and monotonic time, injectable so tests can run on virtual time.

#include <memory>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since 1 January 1970, 00:00 UTC.
  virtual double now() const = 0;
  // Seconds on a clock that never goes backwards (for elapsed times).
  virtual double monotonic() const = 0;
};

class SystemClock final : public Clock {
 public:
  double now() const override;
  double monotonic() const override;
};

// A clock that moves only when told to.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double wallStart = 1'700'000'000.0, double monotonicStart = 1000.0)
      : wall_(wallStart), mono_(monotonicStart) {}
  double now() const override { return wall_; }
  double monotonic() const override { return mono_; }
  // Moves both clocks forward.
  void advance(double seconds) {
    wall_ += seconds;
    mono_ += seconds;
  }
  // Sets the wall clock alone (as when the user changes the system time).
  void setWall(double seconds) { wall_ = seconds; }

 private:
  double wall_;
  double mono_;
};

// The process-wide clock; the system clock unless a test installed another.
const Clock& clock();
std::shared_ptr<const Clock> sharedClock();
void setClock(std::shared_ptr<const Clock> clock);  // nullptr restores the system clock

// Installs a clock for the lifetime of the guard.
class ScopedClock {
 public:
  explicit ScopedClock(std::shared_ptr<const Clock> clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  std::shared_ptr<const Clock> previous_;
};

}  // namespace platform
