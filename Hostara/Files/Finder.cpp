/*
 * Answers questions about files and folders by joining the listings and kind checks inherited from
 * Path with the platform's icon, date and file-manager services. No state is kept here between
 * calls, so they may come in any order. Existence is judged on a link itself while folder checks
 * follow links; the listings and the removal below depend on that difference.
 */
#include "Hostara/Files/Finder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "Hostara/Applications/FileIconManager.h"
#include "Hostara/Files/Directory.h"
#include "platform/core/Log.h"
#include "platform/kernel/fs/FileFacts.h"
#include "platform/qt/FileManager.h"
#include "platform/qt/FileTypes.h"
#include "platform/ui/IconTheme.h"

namespace Hostara {

namespace fs = std::filesystem;

namespace {

void printLine(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::optional<platform::Date> date(std::optional<double> seconds) {
  if (!seconds) return std::nullopt;
  return platform::Date{*seconds};
}

}  // namespace

void Finder::reveal(const Url& url) { platform::FileManager::showItems({fs::absolute(url)}); }

platform::ImageRef Finder::icon(const std::string& path) {
  auto names = platform::fileTypeIconNames(path, true);
  // The generic names go last so that an icon for the type itself is preferred; genericIcon covers
  // a theme that has neither.
  names.insert(names.end(), {"unknown", "application-x-generic"});
  if (auto image = platform::IconTheme::firstIcon(names)) return image;
  return FileIconManager::genericIcon();
}

platform::ImageRef Finder::icon(const Url& url) {
  auto names = platform::fileTypeIconNames(url, false);
  if (names.empty()) return nullptr;
  return platform::IconTheme::firstIcon(names);
}

std::optional<platform::Date> Finder::creationDate(const std::string& path) {
  return date(platform::kernel::birthTime(path));
}

std::optional<platform::Date> Finder::modificationDate(const std::string& path) {
  return date(platform::kernel::modificationTime(path));
}

std::optional<platform::Date> Finder::lastUsedDate(const std::string& path) {
  // An unreadable file gives no date, whatever the list says about it.
  if (!platform::kernel::isAccessible(path, platform::kernel::readAccess)) return std::nullopt;
  return date(platform::lastUsedTime(fs::absolute(path)));
}

Finder::Url Finder::appending(const Url& url, const std::vector<std::string>& components) {
  Url result = url;
  // An absolute component replaces everything before it: "/a" with "b", "c" gives "/a/b/c", but
  // with "b", "/c" it gives "/c".
  for (const auto& component : components) result /= component;
  return result;
}

bool Finder::isDirectory(const std::string& path) { return type(path) == PathType::directory; }

bool Finder::exists(const std::string& path) {
  std::error_code ec;
  // The link itself is looked at, so a link whose target is gone still exists here.
  return fs::exists(fs::symlink_status(path, ec));
}

bool Finder::exists(const Url& url) { return exists(url.string()); }

std::vector<Finder::Url> Finder::files(const Url& url) { return files(url, ""); }

std::vector<Finder::Url> Finder::files(const Url& url, const std::string& suffix) {
  std::vector<Url> result;
  for (auto& item : suffix.empty() ? allItems(url) : items(url, suffix)) {
    // The type follows links, so a link to a folder is left out, while a broken link has the type
    // invalid and is kept.
    if (type(item.string()) != PathType::directory) result.push_back(std::move(item));
  }
  return result;
}

std::vector<Finder::Url> Finder::containers() { return contents(url(Directory::containers), true, false); }

long Finder::countItems(const Url& url, bool directories) {
  const auto entries = contents(url, directories, true);
  // Files hold no entries to list: their count is the folder's own files.
  if (!directories) {
    return long(std::count_if(entries.begin(), entries.end(), [](const Url& e) { return !isUserLibrary(e); }));
  }
  long count = 0;
  // Counts what lies inside the folder it is given, not that folder. With a/b/c and d below url,
  // the entries are a and d: visiting a counts b and c, visiting d counts nothing, and the result
  // is 2.
  std::function<void(const Url&, int)> visit = [&](const Url& folder, int depth) {
    // Bounds the recursion: folders nested deeper than this limit are not counted.
    if (depth > 64) return;
    for (const auto& child : contents(folder, true)) {
      ++count;
      visit(child, depth + 1);
    }
  };
  for (const auto& entry : entries) {
    if (!isUserLibrary(entry)) visit(entry, 0);
  }
  return count;
}

bool Finder::remove(const Url& url) {
  std::string text = url.string();
  // The path is normalized before the root check, so "/a/.." becomes "/" and is refused as well.
  if (text.empty() || !url.is_absolute() || url.lexically_normal().relative_path().empty()) {
    platform::logWarning("Hostara/finder", "refused to remove \"{}\": not an absolute path below the root", text);
    return false;
  }
  std::error_code ec;
  fs::remove_all(url, ec);
  if (ec) printLine(fmt::format("{}: {}", text, ec.message()));
  // The outcome is judged by what is left, not by ec: a path that was already absent gives true,
  // and a partly removed folder gives false.
  return !exists(url);
}

}  // namespace Hostara
