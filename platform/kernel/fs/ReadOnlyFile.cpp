/*
 * Opens a path once and then works on the descriptor alone, so size and reads refer to one file.
 * open() is the only way to get an object, and the destructor closes the descriptor. Each read
 * names its own offset, so no file position is involved.
 */
#include "platform/kernel/fs/ReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::kernel {

std::unique_ptr<ReadOnlyFile> ReadOnlyFile::open(const std::filesystem::path& path, std::error_code& error) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = std::error_code(errno, std::generic_category());
    return nullptr;
  }
  struct stat info {};
  // A directory can be opened read-only, so it is turned away here; when fstat fails the file is
  // handed out all the same.
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    error = std::make_error_code(std::errc::is_a_directory);
    return nullptr;
  }
  error.clear();
  return std::unique_ptr<ReadOnlyFile>(new ReadOnlyFile(fd));
}

ReadOnlyFile::~ReadOnlyFile() { ::close(fd_); }

std::optional<std::uint64_t> ReadOnlyFile::size() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::optional<std::string> ReadOnlyFile::readAt(std::uint64_t offset, std::size_t maxBytes) const {
  std::string bytes(maxBytes, '\0');
  std::size_t filled = 0;
  // pread may deliver less than asked: for 4096 bytes with 1000 left, one round gives 1000 and the
  // next gives 0, which ends the loop.
  while (filled < maxBytes) {
    ssize_t n = ::pread(fd_, bytes.data() + filled, maxBytes - filled, static_cast<off_t>(offset + filled));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace platform::kernel
