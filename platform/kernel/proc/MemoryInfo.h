#pragma once
// The kernel's memory figures from /proc/meminfo, in bytes.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform::kernel {

class MemoryInfo {
 public:
  // A field in bytes ("kB" values times 1024; unit-less counts as they are),
  // or absent when the kernel does not report it.
  std::optional<std::uint64_t> field(std::string_view name) const;
  std::uint64_t fieldOrZero(std::string_view name) const { return field(name).value_or(0); }
  bool empty() const { return fields_.empty(); }

  static MemoryInfo parse(std::string_view text);

 private:
  std::map<std::string, std::uint64_t, std::less<>> fields_;
};

// The installed memory as the C library counts it (pages times page size);
// 0 when unknown.
std::uint64_t physicalMemoryOfSystem();

class MemoryInfoReader {
 public:
  explicit MemoryInfoReader(std::string root = "/");
  // Absent when /proc/meminfo cannot be read.
  std::optional<MemoryInfo> read() const;

 private:
  std::string root_;
};

}  // namespace platform::kernel
