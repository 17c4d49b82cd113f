/*
 * Reads the system's wall and monotonic clocks as fractional seconds and keeps the installed
 * clock. setClock stores the owning pointer, then publishes its raw address, which clock() tries
 * first; until setClock has run, clock() falls back to a SystemClock made on first use.
 */
#include "platform/core/Clock.h"

#include <atomic>
#include <ctime>

namespace platform {

namespace {
double readClock(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::shared_ptr<const Clock>& current() {
  static std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
  return clock;
}
std::atomic<const Clock*> currentRaw{nullptr};
}  // namespace

double SystemClock::now() const { return readClock(CLOCK_REALTIME); }
double SystemClock::monotonic() const { return readClock(CLOCK_MONOTONIC); }

const Clock& clock() {
  const Clock* raw = currentRaw.load(std::memory_order_acquire);
  if (raw) return *raw;
  return *current();
}

std::shared_ptr<const Clock> sharedClock() { return current(); }

void setClock(std::shared_ptr<const Clock> clock) {
  if (!clock) clock = std::make_shared<SystemClock>();
  current() = std::move(clock);
  currentRaw.store(current().get(), std::memory_order_release);
}

// The old clock is saved in the initialiser list, before the body replaces it; nested guards must
// therefore end in reverse order.
ScopedClock::ScopedClock(std::shared_ptr<const Clock> clock) : previous_(sharedClock()) { setClock(std::move(clock)); }
ScopedClock::~ScopedClock() { setClock(previous_); }

}  // namespace platform
