/*
 * Maps between desktop entry files and their identifiers, and from an entry to its package's
 * folder. scan goes from files to identifiers through idBelow, while find goes the other way,
 * building candidate paths that fileInside must accept. Both walk the folders in order of
 * precedence and let the first match decide. Nothing is kept between calls, so each one reads the
 * disk as it is then.
 */
#include "platform/qt/ApplicationEntries.h"

#include <algorithm>
#include <set>

#include "platform/core/XdgFolders.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSuffix = ".desktop";
// Identifiers with more dashes are looked up directly only: each dash
// doubles the folder layouts that could hold the entry.
constexpr int kMostDashesTried = 8;

// Identifiers and package names are appended to folder paths, so one that could add a path level,
// name "." or "..", or cut the path at a NUL is refused before the file system is asked.
bool usableIdentifier(const std::string& identifier) {
  return !identifier.empty() && identifier.find('/') == std::string::npos && identifier.front() != '.' &&
         identifier.find('\0') == std::string::npos && identifier.size() <= 255;
}

bool endsWithSuffix(const std::string& name) {
  return name.size() > kSuffix.size() && name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

// The ID of a file below a folder, or absent when it is not below it.
std::optional<std::string> idBelow(const fs::path& folder, const fs::path& file) {
  // This works on the text of the paths alone: links are not resolved and the file need not exist.
  // A file outside the folder gives a result that starts with "..".
  auto relative = file.lexically_relative(folder);
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  std::string id;
  for (const auto& part : relative) {
    if (!id.empty()) id += '-';
    id += part.string();
  }
  if (!endsWithSuffix(id)) return std::nullopt;
  id.resize(id.size() - kSuffix.size());
  return id;
}

// The file at a relative path below the folder, or absent when the path
// could lead elsewhere: an absolute path, an empty, "." or ".." part. A
// process may be named "-tmp-probe" or "a-..-..-b"; no choice of dashes may
// turn it into a file outside the applications folders.
std::optional<fs::path> fileInside(const fs::path& folder, const std::string& relative) {
  fs::path path(relative);
  // Iterating over a path hides repeated separators, so "//" has to be looked for in the text:
  // "a--b" with both dashes replaced gives "a//b".
  if (path.empty() || path.is_absolute() || relative.find("//") != std::string::npos) return std::nullopt;
  for (const auto& part : path) {
    if (part.empty() || part == "." || part == "..") return std::nullopt;
  }
  fs::path file = folder / path;
  if (!idBelow(folder.lexically_normal(), file.lexically_normal())) return std::nullopt;
  return file;
}

}  // namespace

bool ApplicationEntries::isApplication(const DesktopEntry& entry) {
  // An entry without a Type is not an application.
  return entry.boolean("Hidden") != true && entry.value("Type") == "Application";
}

std::vector<fs::path> ApplicationEntries::folders() {
  std::vector<fs::path> result;
  if (auto home = dataHome()) result.push_back(*home / "applications");
  for (const auto& dir : dataDirs()) result.push_back(dir / "applications");
  return result;
}

std::vector<ApplicationEntry> ApplicationEntries::scan(const std::vector<fs::path>& given) {
  const auto searched = given.empty() ? folders() : given;
  // Identifiers already decided by an earlier folder or file, whether or not their entry was
  // accepted.
  std::set<std::string> taken;
  std::vector<ApplicationEntry> result;
  for (const auto& folder : searched) {
    std::vector<std::pair<std::string, fs::path>> found;
    // A folder that does not exist sets ec and is skipped. An error during the walk ends it for
    // this folder, but the entries found so far are still used.
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      // Depth 0 is the folder itself, so files up to nine subfolders down are listed and nothing
      // below them is entered.
      if (it.depth() > 8) it.disable_recursion_pending();
      const auto& path = it->path();
      if (!endsWithSuffix(path.filename().string())) continue;
      std::error_code typeError;
      if (it->is_directory(typeError)) continue;
      if (auto id = idBelow(folder, path)) found.emplace_back(std::move(*id), path);
    }
    // Both a-b.desktop and a/b.desktop have the ID "a-b"; sorting by ID and then path makes the
    // choice independent of directory order.
    std::sort(found.begin(), found.end());
    for (auto& [id, path] : found) {
      // The identifier is claimed before the entry is loaded and checked. Claiming it afterwards
      // would let a system entry reappear although the user's folder hides it.
      if (!taken.insert(id).second) continue;
      auto entry = DesktopEntry::load(path);
      if (!entry || !isApplication(*entry)) continue;
      result.push_back({std::move(id), std::move(path), std::move(*entry)});
    }
  }
  std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.identifier < b.identifier; });
  return result;
}

std::optional<std::string> ApplicationEntries::identifierOf(const fs::path& file, const std::vector<fs::path>& given) {
  std::string name = file.filename().string();
  if (!endsWithSuffix(name)) return std::nullopt;
  fs::path normal = file.lexically_normal();
  for (const auto& folder : given.empty() ? folders() : given) {
    if (auto id = idBelow(folder.lexically_normal(), normal)) return id;
  }
  // A file outside the folders has no path to build an ID from, so its subfolders do not count.
  return name.substr(0, name.size() - kSuffix.size());
}

std::optional<fs::path> ApplicationEntries::find(const std::string& identifier, const std::vector<fs::path>& given) {
  if (!usableIdentifier(identifier)) return std::nullopt;
  std::vector<std::size_t> dashes;
  for (std::size_t i = 0; i < identifier.size(); ++i) {
    if (identifier[i] == '-') dashes.push_back(i);
  }
  // With no dashes left the loop below runs once, for the plain name. Eight dashes already mean
  // 256 candidates in each folder.
  if (dashes.size() > kMostDashesTried) dashes.clear();
  for (const auto& folder : given.empty() ? folders() : given) {
    // Every choice of dashes that stand for folder separators, the plain
    // name first.
    for (std::size_t mask = 0; mask < (std::size_t(1) << dashes.size()); ++mask) {
      std::string relative = identifier;
      for (std::size_t k = 0; k < dashes.size(); ++k) {
        if (mask & (std::size_t(1) << k)) relative[dashes[k]] = '/';
      }
      auto file = fileInside(folder, relative + std::string(kSuffix));
      if (!file) continue;
      std::error_code ec;
      if (!fs::exists(*file, ec)) continue;
      auto entry = DesktopEntry::load(*file);
      // The search ends here instead of going on, so a hidden entry also blocks those in later
      // folders. Type is not checked, so find can return an entry that scan leaves out.
      if (!entry || entry->boolean("Hidden") == true) return std::nullopt;
      return file;
    }
  }
  return std::nullopt;
}

std::optional<fs::path> ApplicationEntries::flatpakFolder(const DesktopEntry& entry, const fs::path& file) {
  auto id = entry.value("X-Flatpak");
  if (!id || !usableIdentifier(*id)) return std::nullopt;
  std::vector<fs::path> installations;
  // <installation>/exports/share/applications/<entry>
  fs::path folder = file.parent_path();
  if (folder.filename() == "applications" && folder.parent_path().filename() == "share" &&
      folder.parent_path().parent_path().filename() == "exports") {
    // Three levels up from the applications folder: /var/lib/flatpak/exports/share/applications
    // gives /var/lib/flatpak. It goes first so that an application installed twice resolves to the
    // installation its entry came from.
    installations.push_back(folder.parent_path().parent_path().parent_path());
  }
  if (auto data = dataHome()) installations.push_back(*data / "flatpak");
  installations.emplace_back("/var/lib/flatpak");
  for (const auto& installation : installations) {
    fs::path app = installation / "app" / *id;
    std::error_code ec;
    if (fs::is_directory(app, ec)) return app;
  }
  return std::nullopt;
}

std::optional<fs::path> ApplicationEntries::snapFolder(const DesktopEntry& entry, const fs::path& snapRoot) {
  auto name = entry.value("X-SnapInstanceName");
  // The name comes from the entry file and becomes part of a path, so it must pass the same test
  // as an identifier.
  if (!name || !usableIdentifier(*name)) return std::nullopt;
  fs::path folder = snapRoot / *name;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  return folder;
}

}  // namespace platform
