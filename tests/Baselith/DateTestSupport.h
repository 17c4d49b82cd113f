#pragma once
// Pins the clock, the time zone and the locale for a date test.

#include <memory>
#include <string>

#include "platform/core/Calendar.h"
#include "platform/core/Clock.h"
#include "platform/core/Locale.h"

namespace testing_support {

class PinnedDateEnvironment {
 public:
  PinnedDateEnvironment(const std::string& zone, const std::string& locale)
      : clock_(std::make_shared<platform::ManualClock>()), scopedClock_(clock_), zone_(zone), locale_(locale) {}

  // Seconds since 1970 of a wall-clock time in the pinned zone.
  static double at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    platform::Calendar cal(platform::Calendar::Kind::gregorian);
    platform::DateComponents c;
    c.year = y;
    c.month = mo;
    c.day = d;
    c.hour = h;
    c.minute = mi;
    c.second = s;
    return *cal.date(c);
  }
  void setNow(double t) { clock_->setWall(t); }
  void setNow(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { setNow(at(y, mo, d, h, mi, s)); }

 private:
  std::shared_ptr<platform::ManualClock> clock_;
  platform::ScopedClock scopedClock_;
  platform::ScopedTimeZone zone_;
  platform::ScopedLocale locale_;
};

}  // namespace testing_support
