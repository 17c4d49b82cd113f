#include "platform/kernel/FileReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform::kernel {

FileReader::FileReader(std::string root) : root_(std::move(root)) {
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
  std::string out;
  char buffer[8192];
  while (out.size() < maxBytes) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buffer, std::min(static_cast<size_t>(n), maxBytes - out.size()));
  }
  ::close(fd);
  return out;
}

std::optional<std::string> FileReader::readLine(std::string_view relative) const {
  auto text = read(relative, 64 * 1024);
  if (!text) return std::nullopt;
  auto end = text->find('\n');
  if (end != std::string::npos) text->resize(end);
  return text;
}

}  // namespace platform::kernel
