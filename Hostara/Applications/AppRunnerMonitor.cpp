/*
 * Polls the running state of a list of applications from a repeating timer and reports it to a
 * delegate. A non-null timer is the mark of a started monitor, which start and stop both test.
 */
#include "Hostara/Applications/AppRunnerMonitor.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/qt/RunningApplications.h"

namespace Hostara {

AppRunnerMonitor::AppRunnerMonitor(std::vector<std::string> watched, double seconds)
    : identifiers(std::move(watched)), interval(seconds) {}

AppRunnerMonitor::~AppRunnerMonitor() {
  if (timer) timer->invalidate();
}

bool AppRunnerMonitor::isUsableInterval(double seconds) { return std::isfinite(seconds) && seconds >= minimumInterval; }

bool AppRunnerMonitor::start() {
  if (timer) return true;
  if (!isUsableInterval(interval)) {
    platform::logWarning("apps",
                         "running-application monitor not started: interval {} s is not a finite number of at "
                         "least {} s",
                         interval, minimumInterval);
    return false;
  }
  // shared_from_this needs a shared_ptr to own the monitor already. The captured pointer forms a
  // cycle through timer, which stop breaks.
  timer = platform::mainRunLoop().scheduleRepeating(interval, [self = shared_from_this()] { self->refresh(); });
  return true;
}

void AppRunnerMonitor::stop() {
  if (!timer) return;
  // The timer's call-back holds this monitor: keep it alive until done here.
  auto keep = shared_from_this();
  timer->invalidate();
  timer.reset();
}

void AppRunnerMonitor::refresh() {
  // Works on a copy, so a delegate that changes identifiers during a report cannot disturb the
  // loop or its match with states.
  const auto watched = identifiers;
  auto states = platform::RunningApplications().runningStates(watched);
  if (watched.empty()) return;
  for (std::size_t i = 0; i < watched.size(); ++i) {
    // Locked anew for each report, as the delegate may be released between two of them.
    auto receiver = delegate.lock();
    if (receiver) receiver->didCheck(watched[i], states[i]);
  }
}

}  // namespace Hostara
