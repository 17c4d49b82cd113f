/*
 * Turns the kernel's routing netlink events into one call-back per batch. start() opens a
 * non-blocking socket joined to the change groups and hands its descriptor to the watch, whose
 * handler runs readEvents and then calls onChange at most once per wake-up. The handler shares
 * ownership of the socket, and stop() ends the watch before it lets go of its own reference.
 */
#include "platform/kernel/net/NetworkChanges.h"

#include <linux/rtnetlink.h>
#include <poll.h>

#include <cstring>

#include "platform/core/Log.h"
#include "platform/kernel/net/Netlink.h"
#include "platform/kernel/net/RouteNetlink.h"

namespace platform::kernel {

namespace {

constexpr const char* kCategory = "platform/network";

// Reads every waiting event; false when the socket failed for good.
bool readEvents(NetlinkSocket& socket, bool& changed) {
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
    // The zero timeout only asks whether more is waiting, so this does not block. Both 0 (nothing
    // waiting) and -1 (poll failed) end the batch as healthy.
    if (::poll(&more, 1, 0) <= 0) return true;
  }
}

}  // namespace

RouteChangeWatcher::RouteChangeWatcher() = default;

RouteChangeWatcher::~RouteChangeWatcher() { stop(); }

bool RouteChangeWatcher::start(std::function<void()> onChange) {
  stop();
  // Opened here, on the caller's thread, so it belongs to the caller's
  // network namespace.
  auto socket = std::make_shared<NetlinkSocket>(NETLINK_ROUTE, routeChangeGroups() | RTMGRP_IPV6_ROUTE, true);
  if (!socket->isOpen()) {
    logWarning(kCategory, "cannot watch network changes: {}", std::strerror(socket->lastError()));
    return false;
  }
  bool started = watch_.start(socket->fd(), kCategory, [socket, onChange = std::move(onChange)] {
    bool changed = false;
    bool healthy = readEvents(*socket, changed);
    // Reported before the health is looked at, so changes read ahead of a failure still reach the
    // caller.
    if (changed) onChange();
    if (healthy) return DescriptorWatch::Next::keepWatching;
    logWarning(kCategory, "watching network changes stopped: {}", std::strerror(socket->lastError()));
    return DescriptorWatch::Next::stop;
  });
  if (!started) {
    logWarning(kCategory, "cannot watch network changes: {}", std::strerror(watch_.error()));
    return false;
  }
  socket_ = std::move(socket);
  return true;
}

void RouteChangeWatcher::stop() {
  watch_.stop();
  socket_.reset();
}

}  // namespace platform::kernel
