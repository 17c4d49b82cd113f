#pragma once
// File-system queries: what a path names, file and folder-tree sizes, and
// shallow or recursive listings filtered by kind, name suffix or users'
// library folders. Hidden entries are those whose name starts with a dot.
// Listing failures print one line on standard output.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Hostara {

enum class PathType { invalid, file, directory };

class Path {
 public:
  using Url = std::filesystem::path;

  static PathType type(const std::string& path);
  // Size of a file (of a link itself for a symbolic link); absent for
  // folders and for anything that cannot be read.
  static std::optional<std::uint64_t> fileSize(const Url& url);
  // Sum of the file sizes of everything below the folder, hidden entries
  // included, links not followed; 0 when the folder cannot be read.
  static std::uint64_t directorySize(const Url& url);
  // Direct entries that are folders (directories true) or are not (false),
  // hidden entries left out.
  static std::vector<Url> contents(const Url& url, bool directories);
  static std::vector<Url> contents(const Url& url, bool directories, bool skipLibrary);
  // Every entry below the folder, hidden ones and their contents left out.
  static std::vector<Url> allItems(const Url& url);
  // Entries below the folder whose name ends with the suffix (case-sensitive).
  static std::vector<Url> items(const Url& url, const std::string& suffix);
  static std::vector<Url> allDirectories(const Url& url);
  static std::vector<Url> directories(const Url& url, bool skipLibrary);
  // A users' library folder: more than three path components, the fourth
  // being "Library" (as in /Users/name/Library).
  static bool isUserLibrary(const Url& url);
};

}  // namespace Hostara
