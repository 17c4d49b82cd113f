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

// One file read again and again through one descriptor, for the files read
// every second: opening a file of /proc costs a walk of its path and a new
// buffer, more than reading it. Each read starts at the beginning, which for
// the kernel's files makes a fresh text. The descriptor is opened at the
// first read, and again when the file was removed or replaced since (its
// link count fell to 0), so a file that comes back is found. One thread at a
// time.
class KeptFile {
 public:
  explicit KeptFile(std::string path);
  ~KeptFile();
  KeptFile(KeptFile&& other) noexcept;
  KeptFile& operator=(KeptFile&& other) noexcept;
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;

  // As FileReader::read.
  std::optional<std::string> read(size_t maxBytes = 16 * 1024 * 1024);
  // As FileReader::readLine.
  std::optional<std::string> readLine();

 private:
  void close();
  std::string path_;
  int fd_ = -1;
};

}  // namespace platform::kernel
