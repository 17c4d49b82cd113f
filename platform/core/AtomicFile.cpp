/*
 * Two ways to get bytes onto disk, both built on writeAll followed by fsync and close; if one of
 * these fails the whole operation fails, and the unfinished file is unlinked. The replacing writer
 * fills a temporary file and publishes it by rename as its last step. The copier instead claims
 * its final name first, so its copy is visible under that name while still growing.
 */
#include "platform/core/AtomicFile.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/core/Clock.h"

namespace platform {

namespace {

// A single write may take only part of the bytes, so this loops from where the last one stopped;
// empty input succeeds without a write.
bool writeAll(int fd, std::string_view bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  return written == bytes.size();
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& file, const std::string& bytes, mode_t mode) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  // Kept in the target's own folder because rename cannot cross file systems.
  std::string temp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  ::fchmod(fd, mode);
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  // close stands first so that it runs even after a failed write.
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

std::optional<std::filesystem::path> copyToNewFile(const std::filesystem::path& source,
                                                   const std::filesystem::path& stem, std::uintmax_t maximumBytes,
                                                   mode_t mode) {
  // Only a regular file is copied, never through a link (a pipe put in its
  // place would block, a link could lead to a file that never ends).
  int in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (in < 0) return std::nullopt;
  struct stat status {};
  if (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(in);
    errno = EINVAL;
    return std::nullopt;
  }
  const std::string base = fmt::format("{}-{}", stem.string(), static_cast<long long>(clock().now()));
  std::optional<std::filesystem::path> made;
  int out = -1;
  for (int n = 0; n < 10000 && out < 0; ++n) {
    made = n == 0 ? std::filesystem::path(base) : std::filesystem::path(fmt::format("{}-{}", base, n));
    out = ::open(made->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    // Only a taken name is worth another try; other errors would meet the next name too.
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    // close may overwrite errno, which the caller reads.
    int error = errno;
    ::close(in);
    errno = error;
    return std::nullopt;
  }
  bool ok = true;
  char buffer[64 * 1024];
  for (std::uintmax_t left = maximumBytes; left > 0;) {
    // The min caps the last read: with a limit of 100000, full reads take 65536 and then 34464
    // bytes.
    ssize_t n = ::read(in, buffer, static_cast<size_t>(std::min<std::uintmax_t>(sizeof buffer, left)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (!writeAll(out, std::string_view(buffer, static_cast<size_t>(n)))) {
      ok = false;
      break;
    }
    left -= static_cast<std::uintmax_t>(n);
  }
  int error = errno;
  ok = ok && ::fsync(out) == 0;
  ok = ::close(out) == 0 && ok;
  ::close(in);
  if (!ok) {
    ::unlink(made->c_str());
    errno = error;
    return std::nullopt;
  }
  return made;
}

}  // namespace platform
