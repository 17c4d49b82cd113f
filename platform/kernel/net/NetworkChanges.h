#pragma once
// Tells when the machine's network changed: an interface came or went, went
// up or down, an address or a route (IPv4 or IPv6) changed. The kernel's
// routing netlink change events are read on a thread of the watcher's own
// (a DescriptorWatch).

#include <functional>
#include <memory>

#include "platform/kernel/io/DescriptorWatch.h"

namespace platform::kernel {

class NetlinkSocket;

class NetworkChangeSource {
 public:
  virtual ~NetworkChangeSource() = default;
  // Starts watching the network of the calling thread's namespace; onChange
  // runs on another thread, once for every batch of changes. False when the
  // kernel cannot be watched.
  virtual bool start(std::function<void()> onChange) = 0;
  // Stops watching. When it returns, onChange is not running and is not
  // called again. Stopping a stopped source does nothing.
  virtual void stop() = 0;
};

class RouteChangeWatcher final : public NetworkChangeSource {
 public:
  RouteChangeWatcher();
  ~RouteChangeWatcher() override;
  RouteChangeWatcher(const RouteChangeWatcher&) = delete;
  RouteChangeWatcher& operator=(const RouteChangeWatcher&) = delete;

  bool start(std::function<void()> onChange) override;
  void stop() override;

 private:
  // Held by the watch's handler too, so a worker that outlives the watcher
  // (stopped from its own call-back) never reads a closed socket.
  std::shared_ptr<NetlinkSocket> socket_;
  DescriptorWatch watch_;
};

}  // namespace platform::kernel
