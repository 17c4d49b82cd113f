#pragma once
// Calls a handler whenever the file-system object at a location (meant for a
// folder) changes: an entry created, deleted or renamed inside it, its own
// attributes changed, the folder itself renamed, deleted or unmounted. For a
// plain file, writing to it counts too. Changes to the contents or attributes
// of entries inside a folder do not.
//
// Backed by the kernel's file-system watch (platform::kernel::FileSystemWatch)
// on a worker thread of the observer's own (a DescriptorWatch). The handler
// learns only that something changed: changes that arrive together are merged
// into one call, calls never overlap, and the handler runs on the worker
// thread, never on the main thread (hand work for the interface to
// platform::runOnMain). When the folder is deleted or its file system is
// unmounted, the handler is called once more and the watch ends. Destroying
// the observer stops the watch: no call starts after the destructor returns
// (a destructor called from inside the handler lets the running call finish).

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/kernel/io/DescriptorWatch.h"

namespace platform::kernel {
class FileSystemWatch;
}

namespace Baselith {

class DirectoryObserver {
 public:
  // Starts watching at once. A location that cannot be watched (missing, no
  // permission) is logged and gives an observer that never calls.
  DirectoryObserver(const std::filesystem::path& location, std::function<void()> handler);
  ~DirectoryObserver();
  DirectoryObserver(const DirectoryObserver&) = delete;
  DirectoryObserver& operator=(const DirectoryObserver&) = delete;

  // True from a successful start until the destruction or the end of the
  // watched object.
  bool isWatching() const { return watch_.isRunning(); }

 private:
  platform::kernel::DescriptorWatch watch_;
};

}  // namespace Baselith
