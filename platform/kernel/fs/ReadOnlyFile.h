#pragma once
// A file opened for reading and kept open: reads at any offset and the
// current size of the open file, which stays the same file when its name
// is moved or removed.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace platform::kernel {

class ReadOnlyFile {
 public:
  // The opened file, or null with the reason in `error`.
  static std::unique_ptr<ReadOnlyFile> open(const std::filesystem::path& path, std::error_code& error);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // The size of the open file now; absent when it cannot be examined.
  std::optional<std::uint64_t> size() const;
  // Up to maxBytes from the offset (fewer at the end, none past it); absent
  // when reading fails.
  std::optional<std::string> readAt(std::uint64_t offset, std::size_t maxBytes) const;

 private:
  explicit ReadOnlyFile(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace platform::kernel
