#pragma once
// Reads the kernel's text files (/proc, /sys) below a root folder, so every
// reader can run on a fixture tree in tests. The root of the real system is "/".

#include <optional>
#include <string>
#include <string_view>

namespace platform::kernel {

class FileReader {
 public:
  explicit FileReader(std::string root = "/");

  const std::string& root() const { return root_; }
  // The absolute path of a path below the root ("proc/net/dev" or "/proc/net/dev").
  std::string path(std::string_view relative) const;
  // The whole file, or absent when it cannot be read. Files larger than
  // maxBytes are cut there (kernel files never are, fixtures might be).
  std::optional<std::string> read(std::string_view relative, size_t maxBytes = 16 * 1024 * 1024) const;
  // The first line without its line end, or absent.
  std::optional<std::string> readLine(std::string_view relative) const;

 private:
  std::string root_;
};

}  // namespace platform::kernel
