/*
 * Checks what lies at a path by its metadata, and for files reads the content afterwards through
 * one descriptor. A file is looked at by path, opened, looked at again through the descriptor and
 * only then read, so the second look describes the very file the bytes come from. Failures travel
 * in the return value and in errno together.
 */
#include "platform/core/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Reading by others is allowed: mode 0644 passes, while 0664 and 0646 do not.
bool closedToOthers(const struct stat& status) {
  return status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::optional<std::string> readSmallFile(const std::filesystem::path& file, std::uintmax_t maximumBytes,
                                         SmallFileRules rules) {
  // Looked at first, so that no device is even opened; the open file is
  // looked at again below.
  struct stat before {};
  if ((rules.refuseLinks ? ::lstat(file.c_str(), &before) : ::stat(file.c_str(), &before)) != 0) return std::nullopt;
  if (S_ISLNK(before.st_mode)) {
    errno = ELOOP;
    return std::nullopt;
  }
  if (!S_ISREG(before.st_mode)) {
    errno = EINVAL;
    return std::nullopt;
  }
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  if (rules.refuseLinks) flags |= O_NOFOLLOW;
  int fd = ::open(file.c_str(), flags);
  if (fd < 0) return std::nullopt;
  // The reason arrives by value, so errno is taken before close() can overwrite it.
  auto fail = [fd](int reason) -> std::optional<std::string> {
    ::close(fd);
    errno = reason;
    return std::nullopt;
  };
  struct stat status {};
  if (::fstat(fd, &status) != 0) return fail(errno);
  if (!S_ISREG(status.st_mode)) return fail(EINVAL);
  if (rules.ownedByUser && !closedToOthers(status)) return fail(EPERM);
  std::string bytes;
  // The size on disk is a hint only: files of /proc say 0.
  const auto hinted = static_cast<std::uintmax_t>(status.st_size > 0 ? status.st_size : 0);
  // Refuses a file known to be too large before any of it is read; one of exactly maximumBytes
  // passes.
  if (hinted > maximumBytes) return fail(EFBIG);
  bytes.reserve(static_cast<std::size_t>(hinted));
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) break;
    // Checked before appending, so the result never exceeds the limit: with a maximum of 10 and 8
    // bytes held, a read of 2 is kept and one of 3 fails.
    if (bytes.size() + static_cast<std::uintmax_t>(n) > maximumBytes) return fail(EFBIG);
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

bool isOwnClosedFolder(const std::filesystem::path& folder, std::string& why) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) {
    // Saved first, since building the message may change errno.
    int reason = errno;
    why = "cannot read the folder " + folder.string() + ": " + std::strerror(reason);
    errno = reason;
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    why = folder.string() + " is not a folder";
    errno = ENOTDIR;
    return false;
  }
  if (status.st_uid != ::geteuid()) {
    why = folder.string() + " belongs to another user (uid " + std::to_string(status.st_uid) + ")";
    errno = EPERM;
    return false;
  }
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    why = folder.string() + " may be written by other users";
    errno = EPERM;
    return false;
  }
  return true;
}

}  // namespace platform
