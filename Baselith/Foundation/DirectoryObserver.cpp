#include "Baselith/Foundation/DirectoryObserver.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/core/Log.h"

namespace Baselith {

namespace {
constexpr auto logCategory = "DirectoryObserver";

// Entries created, deleted or renamed inside, and everything that happens to
// the watched object itself.
constexpr std::uint32_t watchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY | IN_DELETE_SELF | IN_MOVE_SELF;
}  // namespace

struct DirectoryObserver::State {
  std::function<void()> handler;
  int inotifyFd = -1;
  int stopFd = -1;
  std::atomic<bool> watching{false};
  std::atomic<bool> stopping{false};

  ~State() {
    if (inotifyFd >= 0) close(inotifyFd);
    if (stopFd >= 0) close(stopFd);
  }

  void run() {
    alignas(inotify_event) char buffer[16 * 1024];
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {inotifyFd, POLLIN, 0}};
    while (!stopping.load()) {
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        platform::logError(logCategory, "poll failed: {}", std::strerror(errno));
        break;
      }
      if (stopping.load() || (fds[0].revents & POLLIN)) break;
      // Read everything that is queued: one burst, one call.
      bool changed = false;
      bool ended = false;
      for (;;) {
        const ssize_t length = read(inotifyFd, buffer, sizeof buffer);
        if (length <= 0) break;
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
          const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
          changed = changed || isChange(event->mask, event->len);
          ended = ended || (event->mask & IN_IGNORED);
          offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
      }
      if (changed && !stopping.load()) handler();
      if (ended) {
        // The watched object was deleted or unmounted; the kernel has
        // dropped the watch.
        platform::logInfo(logCategory, "the watched location is gone; the watch has ended");
        break;
      }
    }
    watching.store(false);
  }
};

bool DirectoryObserver::isChange(std::uint32_t mask, std::uint32_t nameLength) {
  if (mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) return true;
  if (mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) return true;
  // Attribute changes and writes count only for the watched object itself
  // (an event without a name), not for entries inside a folder.
  return (mask & (IN_ATTRIB | IN_MODIFY)) && nameLength == 0;
}

DirectoryObserver::DirectoryObserver(const std::filesystem::path& location, std::function<void()> handler)
    : state_(std::make_shared<State>()) {
  state_->handler = std::move(handler);
  state_->inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  state_->stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (state_->inotifyFd < 0 || state_->stopFd < 0) {
    platform::logWarning(logCategory, "cannot start watching {}: {}", location.string(), std::strerror(errno));
    return;
  }
  if (inotify_add_watch(state_->inotifyFd, location.c_str(), watchMask) < 0) {
    platform::logWarning(logCategory, "cannot watch {}: {}", location.string(), std::strerror(errno));
    return;
  }
  state_->watching.store(true);
  worker_ = std::thread([state = state_] { state->run(); });
}

DirectoryObserver::~DirectoryObserver() {
  state_->stopping.store(true);
  if (state_->stopFd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = write(state_->stopFd, &one, sizeof one);
  }
  if (!worker_.joinable()) return;
  if (worker_.get_id() == std::this_thread::get_id()) {
    // Destroyed from inside the handler: the worker ends by itself once the
    // handler returns and keeps the state alive until then.
    worker_.detach();
  } else {
    worker_.join();
  }
}

bool DirectoryObserver::isWatching() const { return state_->watching.load(); }

}  // namespace Baselith
