#pragma once
// Reads a file that another program or person made (desktop entries,
// metainfo, icons and images, lists of folders, stored settings), so that
// whatever lies at its place cannot stop or flood the program:
// - it is opened without waiting (O_NONBLOCK): a pipe or a device at the
//   path does not block the open;
// - only a regular file is read (fstat of the open file, so nothing can be
//   swapped in between);
// - at most maximumBytes are read, counted while reading: a file whose size
//   reads as 0 but never ends (/proc/self/pagemap behind a link) is cut off.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

struct SmallFileRules {
  // A link at the path itself is refused (O_NOFOLLOW) instead of followed:
  // for files this program writes at that place.
  bool refuseLinks = false;
  // The file must belong to this program's user and be closed to the
  // writing of others (group or world), as files in a shared folder must.
  bool ownedByUser = false;
};

// The bytes of a regular file; absent when it is not one, cannot be read,
// breaks a rule or holds more than maximumBytes. errno tells why: ELOOP a
// refused link, EINVAL not a regular file, EFBIG larger than allowed, EPERM
// another user's file or one others may write, else the error of open/read.
std::optional<std::string> readSmallFile(const std::filesystem::path& file, std::uintmax_t maximumBytes,
                                         SmallFileRules rules = {});

// Whether a folder in a place others can write to ($XDG_RUNTIME_DIR) may hold
// this user's files: a folder (not a link to one) that belongs to the user
// and that nobody else may write to. False with the reason (and errno:
// ENOTDIR, EPERM, or that of lstat).
bool isOwnClosedFolder(const std::filesystem::path& folder, std::string& why);

}  // namespace platform
