#pragma once
// Files as the desktop sees them: the icon names of a file's type from the
// shared MIME database, and when a file was last used from the desktop's
// list of recently used files.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The icon names of the file's MIME type, most specific first: the type's
// icon, then its generic icon ("folder" for a folder). byContents: the
// file itself is examined (name and contents); otherwise only its name
// counts. Empty when the type cannot be told (a name without a known
// extension, read as plain bytes).
std::vector<std::string> fileTypeIconNames(const std::filesystem::path& file, bool byContents);

// The desktop's list of recently used files: recently-used.xbel in
// $XDG_DATA_HOME.
std::filesystem::path recentlyUsedList();
// Larger lists are not read.
constexpr std::uintmax_t kMaximumRecentlyUsedBytes = 32 * 1024 * 1024;

// Seconds since 1970 at which the list says the file was last used (the
// later of its bookmark's "visited" and "modified" times); absent when the
// list does not name the file or cannot be read.
std::optional<double> lastUsedTime(const std::filesystem::path& file,
                                   const std::filesystem::path& list = recentlyUsedList());

}  // namespace platform
