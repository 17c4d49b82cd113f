#pragma once
// Watches a list of application identifiers (desktop-file IDs, see
// Hostara/Apps/Apps.h) and tells its delegate, on every check, for every
// watched identifier in list order, whether that application runs. It keeps
// no state between checks: each check reports everything again.
//
// One check reads the processes once for the whole list (one walk of
// /proc). Identifiers compare whole and case-sensitively; one listed twice
// is reported twice.
//
// start() schedules a repeating timer on the main run loop (the first check
// one interval later); the timer holds the monitor, so a started monitor
// lives on after its creator lets go, until stop(). An interval that is not
// a finite number of at least minimumInterval seconds is refused: start()
// logs a line and does not start. Changing the interval while started takes
// effect at the next start; changing the identifiers at the next check.
// Checks and reports run on the main thread; make the monitor with
// std::make_shared.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/RunLoop.h"

namespace Hostara {

class AppRunnerMonitorDelegate {
 public:
  virtual ~AppRunnerMonitorDelegate() = default;
  virtual void didCheck(const std::string& bundleIdentifier, bool isRunning) = 0;
};

class AppRunnerMonitor : public std::enable_shared_from_this<AppRunnerMonitor> {
 public:
  static constexpr double minimumInterval = 0.1;

  AppRunnerMonitor(std::vector<std::string> identifiers, double interval);
  virtual ~AppRunnerMonitor();

  std::shared_ptr<platform::Timer> timer;
  std::vector<std::string> identifiers;
  double interval;
  // Held weakly.
  std::weak_ptr<AppRunnerMonitorDelegate> delegate;

  // Does nothing when already started; false when the interval is refused.
  virtual bool start();
  virtual void stop();
  virtual void refresh();

  static bool isUsableInterval(double seconds);
};

}  // namespace Hostara
