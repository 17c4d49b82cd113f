#pragma once
// A remembered folder. This desktop has no sandbox that grants folders one
// by one (outside Flatpak, whose portal grants what the user picks in the
// chooser), so a bookmark is the folder's absolute path with the device,
// inode and birth time (where the file system records one) it had when
// remembered: resolving it checks that the folder is still there and is the
// same one, and access is what access(2) allows.
//
// Stored form (binary data in a defaults store), read back only when it has
// exactly this form and at most maximumBytes:
//   "folder-bookmark 1\n<device>\n<inode>\n<birth time in ns, 0 if none>\n<absolute path>"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/kernel/fs/FileFacts.h"

namespace Hostara {

class FolderBookmark {
 public:
  static constexpr std::size_t maximumBytes = 4096 + 64;

  // The bookmark of an existing folder (absolute path, trailing separators
  // and "." or ".." parts taken out); absent for anything else.
  static std::optional<FolderBookmark> make(const std::filesystem::path& folder);
  // Absent for data that does not have the stored form.
  static std::optional<FolderBookmark> fromData(const std::vector<std::uint8_t>& data);
  std::vector<std::uint8_t> data() const;

  enum class Resolution { resolved, missing, stale };
  // missing: nothing is there, or not a folder; stale: another folder now
  // has the path (its identity differs).
  Resolution resolve() const;

  const std::filesystem::path& path() const { return path_; }
  const platform::kernel::FileIdentity& identity() const { return identity_; }

  // The folder in the form bookmarks keep (absolute, normal, no trailing
  // separator).
  static std::filesystem::path normalized(const std::filesystem::path& folder);
  // Whether this process may list and enter the folder.
  static bool canAccess(const std::filesystem::path& folder);

 private:
  std::filesystem::path path_;
  platform::kernel::FileIdentity identity_;
};

}  // namespace Hostara
