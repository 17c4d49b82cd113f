#include "platform/kernel/net/NetworkChanges.h"

#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/kernel/net/Netlink.h"
#include "platform/kernel/net/RouteNetlink.h"

namespace platform::kernel {

// What the watching thread uses; it lives as long as the thread or the
// watcher holds it, so a thread that outlives its watcher never reads a
// closed descriptor.
struct RouteChangeWatcher::Watch {
  Watch() : socket(NETLINK_ROUTE, routeChangeGroups() | RTMGRP_IPV6_ROUTE, true) {}
  ~Watch() {
    if (wakeFd >= 0) ::close(wakeFd);
  }

  // Reads every waiting event; false when the socket failed for good.
  bool readEvents(bool& changed) {
    for (;;) {
      auto result = socket.receiveOnce([&](const nlmsghdr& message) {
        if (classifyRouteChange(message) != RouteChange::None) changed = true;
      });
      if (result == NetlinkSocket::DrainResult::Overflow) {
        changed = true;  // events were lost: something changed
        continue;
      }
      if (result == NetlinkSocket::DrainResult::Failed) return false;
      pollfd more{socket.fd(), POLLIN, 0};
      if (::poll(&more, 1, 0) <= 0) return true;
    }
  }

  void run(const std::function<void()>& onChange) {
    for (;;) {
      pollfd fds[2] = {{socket.fd(), POLLIN, 0}, {wakeFd, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        logWarning("network", "watching network changes stopped: {}", std::strerror(errno));
        return;
      }
      if (fds[1].revents) return;
      if (fds[0].revents == 0) continue;
      bool changed = false;
      bool healthy = readEvents(changed);
      if (changed) onChange();
      if (!healthy) {
        logWarning("network", "watching network changes stopped: {}", std::strerror(socket.lastError()));
        return;
      }
    }
  }

  NetlinkSocket socket;
  int wakeFd = -1;
};

RouteChangeWatcher::~RouteChangeWatcher() { stop(); }

bool RouteChangeWatcher::start(std::function<void()> onChange) {
  stop();
  // Opened here, on the caller's thread, so it belongs to the caller's
  // network namespace.
  auto watch = std::make_shared<Watch>();
  if (!watch->socket.isOpen()) {
    logWarning("network", "cannot watch network changes: {}", std::strerror(watch->socket.lastError()));
    return false;
  }
  watch->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (watch->wakeFd < 0) {
    logWarning("network", "cannot watch network changes: {}", std::strerror(errno));
    return false;
  }
  watch_ = watch;
  thread_ = std::thread([watch, onChange = std::move(onChange)] { watch->run(onChange); });
  return true;
}

void RouteChangeWatcher::stop() {
  if (!thread_.joinable()) return;
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(watch_->wakeFd, &one, sizeof one);
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();  // stopped from its own call-back: it ends right after it
  } else {
    thread_.join();
  }
  watch_.reset();
}

}  // namespace platform::kernel
