#pragma once
// Facts about one file-system object that std::filesystem does not give:
// its identity, its birth time and whether this process
// may use it (access(2), judged with the real user and group ids).

#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform::kernel {

// Which object a path names: device and inode, and its birth time where the
// file system records one (0 otherwise), which tells a new object from an
// old one whose inode number it got again.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t birthNanoseconds = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Of what the path names, links followed; absent when it cannot be examined.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path);

// Seconds since 1970 at which the object was made (statx), links followed.
// Absent when it cannot be examined or the file system does not record a
// birth time (statx then reports none, or zero).
std::optional<double> birthTime(const std::filesystem::path& path);
// Seconds since 1970 of the last change of the contents; absent when the
// object cannot be examined.
std::optional<double> modificationTime(const std::filesystem::path& path);

enum AccessMode : unsigned { readAccess = 1, writeAccess = 2, executeAccess = 4 };
// True when the process may use the path in every mode asked for (a
// combination of AccessMode; 0 asks only whether it exists).
bool isAccessible(const std::filesystem::path& path, unsigned modes);

}  // namespace platform::kernel
