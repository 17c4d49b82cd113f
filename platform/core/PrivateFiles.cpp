/*
 * Prepares folders and files meant for one user's eyes and reads such files back under a size
 * limit. The two functions that open a file check the opened descriptor, not the path, so a file
 * swapped in after the open cannot slip past the check. Failures come back as text in error, and
 * the file functions also leave a reason in errno, set last because closing the descriptor may
 * change it. A mode that cannot be narrowed is only logged.
 */
#include "platform/core/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/Log.h"

namespace platform {

namespace fs = std::filesystem;

bool makePrivateFolder(const fs::path& folder, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec) {
      error = "cannot create the folder " + folder.string() + ": " + ec.message();
      return false;
    }
  }
  // create_directories applies the umask, so a new folder may have mode 0755 under umask 022. The
  // mode is therefore read back here and narrowed below; created parents keep theirs.
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) {
    error = "cannot read the folder " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    error = folder.string() + " is not a folder";
    return false;
  }
  // A folder of someone else's (or on a file system without modes) stays
  // usable as it is.
  if ((status.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
    logWarning("platform/files", "the folder {} could not be made private: {}", folder.string(), std::strerror(errno));
  }
  return true;
}

int openPrivateFile(const fs::path& file, std::string& error) {
  // O_NONBLOCK: a pipe put at the path must not stop the program here.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Saved at once, since building the message may overwrite errno.
    int reason = errno;
    error = reason == ELOOP ? file.string() + " is a symbolic link, which is not followed"
                            : "cannot open " + file.string() + ": " + std::strerror(reason);
    // A folder at the path: anything but a regular file.
    errno = reason == EISDIR ? EINVAL : reason;
    return -1;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = file.string() + " is not a regular file";
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  // Only the owner's bits survive: 0644 becomes 0600, and 0400 is left alone.
  if ((status.st_mode & 0077) != 0 && ::fchmod(fd, status.st_mode & 0700) != 0) {
    logWarning("platform/files", "{} could not be made private: {}", file.string(), std::strerror(errno));
  }
  // Non-blocking mode was needed only for the open; the caller, who must close the descriptor,
  // gets one without it.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::optional<std::string> readPrivateFile(const fs::path& file, std::size_t maximumBytes, std::string& error) {
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int reason = errno;
    error = reason == ELOOP ? file.string() + " is a symbolic link, which is not followed"
                            : "cannot open " + file.string() + ": " + std::strerror(reason);
    errno = reason;
    return std::nullopt;
  }
  auto fail = [&](std::string why, int reason) -> std::optional<std::string> {
    error = std::move(why);
    ::close(fd);
    errno = reason;
    return std::nullopt;
  };
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    return fail(file.string() + " is not a regular file", EINVAL);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int reason = errno;
      return fail("cannot read " + file.string() + ": " + std::strerror(reason), reason);
    }
    if (n == 0) break;
    // Counted from the bytes read, not the reported size, so a file that grows meanwhile is still
    // held to the limit. Exactly maximumBytes passes, and an empty file gives an empty string, not
    // an absent one.
    if (bytes.size() + static_cast<std::size_t>(n) > maximumBytes) {
      return fail(file.string() + " is larger than " + std::to_string(maximumBytes) + " bytes", EFBIG);
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

bool preparePrivateFile(const fs::path& file, std::string& error) {
  int fd = openPrivateFile(file, error);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace platform
