#include "Sondex/Network/NetworkMonitor.h"

#include <atomic>

#include "platform/core/RunLoop.h"

namespace Sondex {

// One start's delivery state, shared with the calls waiting on the main run
// loop: once stopped, a waiting call does nothing.
struct NetworkMonitor::Run {
  std::atomic<bool> active{true};
  std::atomic<bool> waiting{false};
};

NetworkMonitor::NetworkMonitor()
    : NetworkMonitor([] { return std::make_unique<platform::kernel::RouteChangeWatcher>(); }) {}

NetworkMonitor::NetworkMonitor(SourceFactory makeSource) : makeSource_(std::move(makeSource)) {}

NetworkMonitor::~NetworkMonitor() { stop(); }

void NetworkMonitor::start() {
  stop();
  auto run = std::make_shared<Run>();
  auto monitor = makeSource_();
  // The handler holds the monitor (when shared) so that a started monitor
  // lives until it is stopped.
  std::shared_ptr<NetworkMonitor> self = weak_from_this().lock();
  bool started = monitor->start([this, run, self] {
    if (run->waiting.exchange(true)) return;  // a call is on its way already
    platform::mainRunLoop().post([this, run, self] {
      run->waiting = false;
      // Stopped (perhaps destroyed) meanwhile: `this` is not touched.
      if (!run->active) return;
      if (auto delegate = delegate_.lock()) delegate->pathChanged();
    });
  });
  if (!started) return;
  run_ = std::move(run);
  monitor_ = std::move(monitor);
}

void NetworkMonitor::stop() {
  if (!monitor_) return;
  // The handler may hold the last reference to this monitor: keep it alive
  // until the end of this call.
  std::shared_ptr<NetworkMonitor> keep = weak_from_this().lock();
  run_->active = false;
  auto monitor = std::move(monitor_);
  run_.reset();
  monitor->stop();
  monitor.reset();
}

}  // namespace Sondex
