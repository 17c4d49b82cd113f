#pragma once
// Files and folders as the user sees them in the file manager: showing an
// item in a file-manager window, the icon of a file or of a file type,
// creation, modification and last-use dates, existence checks, recursive
// listings, the applications' own folders, counting and removing. The
// queries of Hostara::Path are offered here too, under the same names.
//
// - reveal: org.freedesktop.FileManager1.ShowItems with the item's file URI;
//   where no file manager answers, the item's folder is opened with the
//   default handler (platform/qt/FileManager.h). Meant for the main thread.
// - icons come from the shared MIME database and the icon theme.
// - creationDate is the birth time (statx) where the file system records
//   one; lastUsedDate comes from the desktop's recently-used list
//   ($XDG_DATA_HOME/recently-used.xbel).
// - containers are the Flatpak applications' own folders (~/.var/app).
// - remove refuses "", "/" and relative paths (logged, false) and removes
//   anything else with everything below it.
// Failures print their reason on standard output, as Path's listings do.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Hostara/Files/Path.h"
#include "platform/core/Calendar.h"
#include "platform/core/Image.h"

namespace Hostara {

class Finder : public Path {
 public:
  using Url = std::filesystem::path;

  static void reveal(const Url& url);

  // The icon of the file at the path by its type (its contents examined);
  // a generic icon when the type has none. Never null.
  static platform::ImageRef icon(const std::string& path);
  // The icon of the file's type as its name tells it; null when the name
  // tells no type or the theme has no icon for it.
  static platform::ImageRef icon(const Url& url);

  static std::optional<platform::Date> creationDate(const std::string& path);
  static std::optional<platform::Date> modificationDate(const std::string& path);
  // Absent for a file this process may not read or that the list does not name.
  static std::optional<platform::Date> lastUsedDate(const std::string& path);

  static Url appending(const Url& url, const std::vector<std::string>& components);
  static bool isDirectory(const std::string& path);
  static bool exists(const std::string& path);
  static bool exists(const Url& url);
  // Every entry below the folder that is not a folder, hidden entries (and
  // what is inside hidden folders) left out.
  static std::vector<Url> files(const Url& url);
  static std::vector<Url> files(const Url& url, const std::string& suffix);
  // The folders directly in ~/.var/app.
  static std::vector<Url> containers();
  // Folders (directories true): the folders at every depth below the
  // folder's own folders (those are not counted). Files (false): the files
  // directly in the folder. Hidden entries and the users' library are left
  // out.
  static long countItems(const Url& url, bool directories);
  // True when nothing exists at the path afterwards.
  static bool remove(const Url& url);
};

}  // namespace Hostara
