/*
 * Takes a non-blocking flock on a private file and wraps the outcome in a movable object that owns
 * the descriptor. acquire() opens, locks and then records the process id; a contender that finds
 * the lock taken reads that id instead. Only an acquired result carries a descriptor, and closing
 * it releases the lock while the file stays in place.
 */
#include "platform/kernel/fs/InstanceLock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "platform/core/PrivateFiles.h"

namespace platform::kernel {
namespace {

std::optional<std::int32_t> readHolder(int fd) {
  char buffer[32] = {};
  ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
  if (n <= 0) return std::nullopt;
  std::int32_t pid = 0;
  // Parsing stops at the newline, so "1234\n" gives 1234. An empty file or a value that is not
  // positive yields no holder.
  auto [end, error] = std::from_chars(buffer, buffer + n, pid);
  if (error != std::errc() || pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace

InstanceLock InstanceLock::acquire(const std::filesystem::path& file) {
  std::string reason;
  int fd = openPrivateFile(file, reason);
  if (fd < 0) {
    int error = errno;
    // Something put where the lock belongs is neither followed nor replaced.
    InstanceLock failed(error == ELOOP || error == EINVAL ? Result::refused : Result::openFailed, -1, error,
                        std::nullopt);
    failed.reason_ = reason;
    return failed;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    int error = errno;
    if (error == EWOULDBLOCK) {
      // The id may be absent: the holder locks first and writes afterwards.
      auto holder = readHolder(fd);
      ::close(fd);
      return InstanceLock(Result::held, -1, 0, holder);
    }
    ::close(fd);
    InstanceLock failed(Result::lockFailed, -1, error, std::nullopt);
    failed.reason_ = std::strerror(error);
    return failed;
  }
  InstanceLock lock(Result::acquired, fd, 0, std::nullopt);
  std::string pid = std::to_string(::getpid()) + "\n";
  // Writing waits until the lock is held, so a losing process cannot erase the holder's id.
  // Without truncation, "123\n" over "98765\n" would leave "123\n5\n". A failed write keeps the
  // lock.
  lock.wroteProcessId_ =
      ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
  return lock;
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : result_(other.result_),
      fd_(other.fd_),
      error_(other.error_),
      holder_(other.holder_),
      reason_(std::move(other.reason_)),
      wroteProcessId_(other.wroteProcessId_) {
  // Otherwise the moved-from object's destructor would close the shared descriptor and drop the
  // lock.
  other.fd_ = -1;
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    // Any lock this object already held is released before it takes over the other's.
    if (fd_ >= 0) ::close(fd_);
    result_ = other.result_;
    fd_ = other.fd_;
    error_ = other.error_;
    holder_ = other.holder_;
    reason_ = std::move(other.reason_);
    wroteProcessId_ = other.wroteProcessId_;
    other.fd_ = -1;
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform::kernel
