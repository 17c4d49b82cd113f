/*
 * Reads text files whole or by their first line, either opening a path below a root on each call
 * or keeping one descriptor between calls. Both ways share readToEnd() and firstLine(), and report
 * failure as an absent value, while an empty file gives an empty string. In KeptFile, fd_ is -1
 * when nothing is open, and the next read() then opens the path.
 */
#include "platform/kernel/FileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform::kernel {
namespace {

// The rest of an open file, cut at maxBytes; absent on a read error.
std::optional<std::string> readToEnd(int fd, size_t maxBytes) {
  std::string out;
  char buffer[8192];
  while (out.size() < maxBytes) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    // Trims the last chunk: with maxBytes 10000, a second full read of 8192 adds 1808.
    out.append(buffer, std::min(static_cast<size_t>(n), maxBytes - out.size()));
  }
  return out;
}

std::string firstLine(std::string text) {
  auto end = text.find('\n');
  if (end != std::string::npos) text.resize(end);
  return text;
}

}  // namespace

FileReader::FileReader(std::string root) : root_(std::move(root)) {
  // Must come first, because back() is undefined on an empty string.
  if (root_.empty()) root_ = "/";
  if (root_.back() != '/') root_ += '/';
}

std::string FileReader::path(std::string_view relative) const {
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  return root_ + std::string(relative);
}

std::optional<std::string> FileReader::read(std::string_view relative, size_t maxBytes) const {
  int fd = ::open(path(relative).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  auto out = readToEnd(fd, maxBytes);
  ::close(fd);
  return out;
}

std::optional<std::string> FileReader::readLine(std::string_view relative) const {
  // A first line longer than 64 KiB is cut there.
  auto text = read(relative, 64 * 1024);
  if (!text) return std::nullopt;
  return firstLine(std::move(*text));
}

// ---- KeptFile ----

KeptFile::KeptFile(std::string path) : path_(std::move(path)) {}

KeptFile::~KeptFile() { close(); }

// Leaves -1 behind, so the descriptor has one owner and is closed once.
KeptFile::KeptFile(KeptFile&& other) noexcept : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

KeptFile& KeptFile::operator=(KeptFile&& other) noexcept {
  if (this != &other) {
    close();
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void KeptFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<std::string> KeptFile::read(size_t maxBytes) {
  struct stat facts {};
  if (fd_ >= 0 && (::fstat(fd_, &facts) != 0 || facts.st_nlink == 0)) close();
  if (fd_ < 0) fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return std::nullopt;
  if (::lseek(fd_, 0, SEEK_SET) != 0) {
    close();
    return std::nullopt;
  }
  auto out = readToEnd(fd_, maxBytes);
  // After a read error the descriptor is given up, so the next call starts with a fresh open.
  if (!out) close();
  return out;
}

std::optional<std::string> KeptFile::readLine() {
  auto text = read(64 * 1024);
  if (!text) return std::nullopt;
  return firstLine(std::move(*text));
}

}  // namespace platform::kernel
