#include "Ostravo_Pro/Core/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "Ostravo_Pro/Core/Folders.h"
#include "platform/core/Log.h"
#include "platform/core/PrivateFiles.h"

namespace Ostravo {
namespace {

constexpr const char* kCategory = "Instance";

std::optional<pid_t> readHolder(int fd) {
  char buffer[32] = {};
  ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
  if (n <= 0) return std::nullopt;
  pid_t pid = 0;
  auto [end, error] = std::from_chars(buffer, buffer + n, pid);
  if (error != std::errc() || pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace

std::optional<std::filesystem::path> SingleInstance::defaultLockFile() {
  auto folder = dataFolder();
  if (!folder) return std::nullopt;
  return *folder / "Ostravo.lock";
}

SingleInstance SingleInstance::acquire() {
  auto file = defaultLockFile();
  if (!file) {
    platform::logWarning(kCategory, "No folder for the instance lock was found; not checking for another instance");
    return SingleInstance(Result::unavailable, -1, std::nullopt);
  }
  return acquire(*file);
}

SingleInstance SingleInstance::acquire(const std::filesystem::path& lockFile) {
  // The lock lives in the data folder, which also holds the traffic history:
  // the folder is the user's alone.
  std::string error;
  platform::makePrivateFolder(lockFile.parent_path(), error);  // a failure shows when the file is opened
  int fd = platform::openPrivateFile(lockFile, error);
  if (fd < 0 && (errno == ELOOP || errno == EINVAL)) {
    // Something was put where the lock belongs: following it, or running
    // without the lock, would let a second instance write the history too.
    platform::logError(kCategory, "The instance lock {} cannot be used ({}); Ostravo does not start until it is removed",
                       lockFile.string(), error);
    return SingleInstance(Result::refused, -1, std::nullopt);
  }
  if (fd < 0) {
    platform::logWarning(kCategory, "The instance lock {} cannot be opened ({}); not checking for another instance",
                         lockFile.string(), error);
    return SingleInstance(Result::unavailable, -1, std::nullopt);
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    int error = errno;
    if (error == EWOULDBLOCK) {
      auto holder = readHolder(fd);
      ::close(fd);
      if (holder) {
        platform::logError(kCategory, "Ostravo is already running (process {}); this instance does not start", *holder);
      } else {
        platform::logError(kCategory, "Ostravo is already running; this instance does not start");
      }
      return SingleInstance(Result::alreadyRunning, -1, holder);
    }
    ::close(fd);
    platform::logWarning(kCategory, "The instance lock {} cannot be taken ({}); not checking for another instance",
                         lockFile.string(), std::strerror(error));
    return SingleInstance(Result::unavailable, -1, std::nullopt);
  }
  std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    platform::logWarning(kCategory, "The process id could not be written into {}", lockFile.string());
  }
  return SingleInstance(Result::acquired, fd, std::nullopt);
}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept
    : result_(other.result_), fd_(other.fd_), holder_(other.holder_) {
  other.fd_ = -1;
}

SingleInstance& SingleInstance::operator=(SingleInstance&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    result_ = other.result_;
    fd_ = other.fd_;
    holder_ = other.holder_;
    other.fd_ = -1;
  }
  return *this;
}

SingleInstance::~SingleInstance() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace Ostravo
