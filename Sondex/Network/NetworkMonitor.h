#pragma once
// Tells a delegate whenever the machine's network changed (an interface came
// up or went down, an address or a route changed). The kernel's change events
// are watched on a thread of their own; pathChanged is called on the main
// run loop, once for every batch of changes (changes that come while a call
// is still waiting to be made join that call).
//
// A started monitor keeps itself alive (when it is owned by a shared_ptr)
// until stop() is called. Call start and stop from one thread at a time.

#include <functional>
#include <memory>

#include "platform/kernel/net/NetworkChanges.h"

namespace Sondex {

class NetworkMonitorDelegate {
 public:
  virtual ~NetworkMonitorDelegate() = default;
  virtual void pathChanged() = 0;
};

class NetworkMonitor : public std::enable_shared_from_this<NetworkMonitor> {
 public:
  using SourceFactory = std::function<std::unique_ptr<platform::kernel::NetworkChangeSource>()>;

  // Watches the kernel of the network namespace that start() is called in.
  NetworkMonitor();
  explicit NetworkMonitor(SourceFactory makeSource);
  ~NetworkMonitor();
  NetworkMonitor(const NetworkMonitor&) = delete;
  NetworkMonitor& operator=(const NetworkMonitor&) = delete;

  // Starts watching; a monitor already running is replaced (and stopped).
  void start();
  // No pathChanged call comes after it; stopping a stopped monitor does nothing.
  void stop();
  bool isStarted() const { return monitor_ != nullptr; }

  // Held weakly.
  std::shared_ptr<NetworkMonitorDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NetworkMonitorDelegate>& delegate) { delegate_ = delegate; }

 private:
  struct Run;
  SourceFactory makeSource_;
  std::unique_ptr<platform::kernel::NetworkChangeSource> monitor_;
  std::shared_ptr<Run> run_;
  std::weak_ptr<NetworkMonitorDelegate> delegate_;
};

}  // namespace Sondex
