#include "platform/kernel/fs/FileSystemWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace platform::kernel {

namespace {

// Entries created, deleted or renamed inside, and everything that happens to
// the watched object itself.
constexpr std::uint32_t kWatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

FileSystemWatch::FileSystemWatch(const std::filesystem::path& location) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  if (::inotify_add_watch(fd_, location.c_str(), kWatchMask) < 0) {
    error_ = errno;
    return;
  }
  watching_ = true;
}

FileSystemWatch::~FileSystemWatch() {
  if (fd_ >= 0) ::close(fd_);
}

FileSystemWatch::Events FileSystemWatch::read() {
  Events events;
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t length = ::read(fd_, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) break;
    for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      events.changed = events.changed || isChange(event->mask, event->len);
      events.ended = events.ended || (event->mask & IN_IGNORED);
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return events;
}

bool FileSystemWatch::isChange(std::uint32_t mask, std::uint32_t nameLength) {
  if (mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) return true;
  if (mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) return true;
  // Attribute changes and writes count only for the watched object itself
  // (an event without a name), not for entries inside a folder.
  return (mask & (IN_ATTRIB | IN_MODIFY)) && nameLength == 0;
}

}  // namespace platform::kernel
