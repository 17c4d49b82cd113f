#include "Baselith/Foundation/DirectoryObserver.h"

#include <cstring>

#include "platform/core/Log.h"
#include "platform/kernel/fs/FileSystemWatch.h"

namespace Baselith {

namespace {
constexpr auto logCategory = "Baselith/directory";
}  // namespace

DirectoryObserver::DirectoryObserver(const std::filesystem::path& location, std::function<void()> handler) {
  auto watch = std::make_shared<platform::kernel::FileSystemWatch>(location);
  if (!watch->isOpen()) {
    platform::logWarning(logCategory, "cannot watch {}: {}", location.string(), std::strerror(watch->error()));
    return;
  }
  // The handler keeps the kernel's watch open for as long as the worker may read it.
  bool started = watch_.start(watch->fd(), logCategory, [watch, handler = std::move(handler)] {
    // Everything that is queued: one burst, one call.
    auto events = watch->read();
    if (events.changed) handler();
    if (!events.ended) return platform::kernel::DescriptorWatch::Next::keepWatching;
    platform::logInfo(logCategory, "the watched location is gone; the watch has ended");
    return platform::kernel::DescriptorWatch::Next::stop;
  });
  if (!started) {
    platform::logWarning(logCategory, "cannot start watching {}: {}", location.string(), std::strerror(watch_.error()));
  }
}

DirectoryObserver::~DirectoryObserver() = default;

}  // namespace Baselith
