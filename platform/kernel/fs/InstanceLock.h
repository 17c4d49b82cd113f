#pragma once
// An exclusive lock on a lock file (flock), held for as long as the object
// lives, with the holder's process id written into the file. The kernel
// drops the lock when the holder ends, however it ends, so a crashed holder
// never blocks the next one. A program uses it to run only once per user.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform::kernel {

class InstanceLock {
 public:
  enum class Result {
    acquired,    // this process holds the lock
    held,        // another process holds it
    refused,     // a link, folder, pipe or other non-file is at the name: error()
    openFailed,  // the lock file could not be opened or made: error()
    lockFailed,  // the lock could not be taken for another reason: error()
  };

  // Opens the file as a private file (platform::openPrivateFile: made with
  // mode 0600 when missing, others' rights taken from an existing one; a
  // link or anything but a regular file at the name is not followed and
  // gives `refused`) and takes the lock without waiting. The folder must
  // exist.
  static InstanceLock acquire(const std::filesystem::path& file);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  // Releases the lock.
  ~InstanceLock();

  Result result() const { return result_; }
  // The errno value of a failure, and the reason in words.
  int error() const { return error_; }
  const std::string& reason() const { return reason_; }
  // The process that holds the lock when another one does, as it wrote it.
  std::optional<std::int32_t> holder() const { return holder_; }
  // False when the lock was taken but this process's id could not be written.
  bool wroteProcessId() const { return wroteProcessId_; }

 private:
  InstanceLock(Result result, int fd, int error, std::optional<std::int32_t> holder)
      : result_(result), fd_(fd), error_(error), holder_(holder) {}

  Result result_;
  int fd_ = -1;
  int error_ = 0;
  std::optional<std::int32_t> holder_;
  std::string reason_;
  bool wroteProcessId_ = true;
};

}  // namespace platform::kernel
