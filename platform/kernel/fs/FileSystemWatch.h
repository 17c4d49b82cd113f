#pragma once
// The kernel's notice of changes to one file-system object (inotify): an
// entry created, deleted or renamed inside it, its own attributes changed or
// (for a plain file) written, the object itself renamed, deleted or
// unmounted. The descriptor becomes readable when something happened; wait
// on it with a DescriptorWatch and then call read().

#include <cstdint>
#include <filesystem>

namespace platform::kernel {

class FileSystemWatch {
 public:
  // Starts watching the location. Check isOpen(); error() is the errno value
  // when the location cannot be watched (missing, no permission, no more
  // watches).
  explicit FileSystemWatch(const std::filesystem::path& location);
  ~FileSystemWatch();
  FileSystemWatch(const FileSystemWatch&) = delete;
  FileSystemWatch& operator=(const FileSystemWatch&) = delete;

  bool isOpen() const { return fd_ >= 0 && watching_; }
  int error() const { return error_; }
  // Readable when events are waiting; the watch keeps it.
  int fd() const { return fd_; }

  struct Events {
    // At least one event counts as a change of the watched object (isChange).
    bool changed = false;
    // The watched object was deleted or unmounted: the kernel dropped the
    // watch and nothing more will come.
    bool ended = false;
  };
  // Reads every waiting event without blocking, as one burst.
  Events read();

  // Whether one event (inotify mask and name length) counts as a change of
  // the watched object: entries created, deleted or renamed inside it, the
  // object itself deleted, moved or unmounted, lost events, and attribute
  // changes or writes of the object itself (not of entries inside a folder).
  static bool isChange(std::uint32_t mask, std::uint32_t nameLength);

 private:
  int fd_ = -1;
  int error_ = 0;
  bool watching_ = false;
};

}  // namespace platform::kernel
