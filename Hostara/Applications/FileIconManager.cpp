/*
 * Finds application icons through desktop entries and the icon theme, and keeps them in a
 * least-recently-used cache. iconNamed asks the cache by identifier, then by icon name, then the
 * theme, and stores what it found; iconForURL works out which application a path belongs to and
 * may end in iconNamed. The list holds the entries in order of use and the map points into it, so
 * both must change together under the mutex. The lock is released during theme and disk lookups.
 */
#include "Hostara/Applications/FileIconManager.h"

#include <algorithm>
#include <vector>

#include "Hostara/Resources.h"
#include "platform/qt/ApplicationEntries.h"
#include "platform/ui/IconTheme.h"

namespace Hostara {

namespace fs = std::filesystem;

namespace {

// Matches the ending case-sensitively and wants at least one character before it: "a.png" passes,
// ".png" and "a.PNG" do not.
bool isImageFile(const std::string& name) {
  for (std::string_view e : {".png", ".svg", ".xpm"}) {
    if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

platform::ImageRef entryIcon(const platform::DesktopEntry& entry) {
  auto name = entry.value("Icon");
  if (!name || name->empty()) return nullptr;
  return platform::IconTheme::icon(*name);
}

}  // namespace

// At least one entry is kept, since with a capacity of 0 store would evict the icon it had just
// added.
FileIconManager::FileIconManager(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

FileIconManager& FileIconManager::shared() {
  static FileIconManager instance;
  return instance;
}

platform::ImageRef FileIconManager::genericIcon() {
  static const platform::ImageRef builtIn = [] {
    auto svg = Hostara::bundle().data("icons/application-x-executable.svg");
    return std::make_shared<platform::Image>("application-x-executable", std::string(svg.value_or("")),
                                             platform::Image::Encoding::Svg, platform::IconTheme::iconPoints,
                                             platform::IconTheme::iconPoints, false);
  }();
  // The theme is asked on each call, so a theme change shows at once, while the built-in picture
  // is made a single time.
  if (auto themed = platform::IconTheme::icon("application-x-executable")) return themed;
  return builtIn;
}

platform::ImageRef FileIconManager::cached(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto configuration = platform::IconTheme::configuration();
  // Icons found under other theme settings may be out of date, so the whole cache goes and this
  // request counts as a miss.
  if (configuration != configuration_) {
    configuration_ = std::move(configuration);
    order_.clear();
    entries_.clear();
    return nullptr;
  }
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  // Moving the node to the front by splice keeps list iterators valid, so the map needs no update.
  order_.splice(order_.begin(), order_, it->second);
  return it->second->second;
}

void FileIconManager::store(const std::string& key, platform::ImageRef icon) {
  std::lock_guard lock(mutex_);
  // Two threads can miss the same key and both look it up; the later one replaces the icon instead
  // of adding a second node.
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second->second = std::move(icon);
    order_.splice(order_.begin(), order_, it->second);
    return;
  }
  order_.emplace_front(key, std::move(icon));
  entries_[key] = order_.begin();
  while (order_.size() > capacity_) {
    // The map entry goes first because its key is read from the list node that pop_back destroys.
    entries_.erase(order_.back().first);
    order_.pop_back();
  }
}

void FileIconManager::clear() {
  std::lock_guard lock(mutex_);
  order_.clear();
  entries_.clear();
}

std::size_t FileIconManager::cachedCount() const {
  std::lock_guard lock(mutex_);
  return order_.size();
}

platform::ImageRef FileIconManager::iconNamed(const std::string& identifier) {
  if (auto icon = cached(identifier)) return icon;
  platform::ImageRef icon;
  if (auto file = platform::ApplicationEntries::find(identifier)) {
    auto entry = platform::DesktopEntry::load(*file);
    auto name = entry ? entry->value("Icon") : std::nullopt;
    if (name && !name->empty()) {
      // Applications that share an icon share its picture.
      const std::string iconKey = "\n" + *name;
      // The leading line feed keeps icon names apart from identifiers in the shared map: the
      // application "firefox" and the icon "firefox" get different keys.
      icon = cached(iconKey);
      if (!icon) {
        icon = platform::IconTheme::icon(*name);
        if (icon) store(iconKey, icon);
      }
    }
  }
  if (!icon) icon = genericIcon();
  // The generic icon is stored too, so an application without an icon is not searched for on each
  // request. It stays until evicted, cleared or dropped by a theme change.
  store(identifier, icon);
  return icon;
}

platform::ImageRef FileIconManager::iconForURL(const fs::path& url) {
  const std::string name = url.filename().string();
  if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0) {
    auto entry = platform::DesktopEntry::load(url);
    // An unreadable entry gives null, whereas a readable one without a usable icon gets the
    // generic picture.
    if (!entry) return nullptr;
    auto icon = entryIcon(*entry);
    return icon ? icon : genericIcon();
  }
  std::vector<std::string> parts;
  // Resolves "." and ".." in the text alone, without reading the disk, so "/snap/a/../b/x" counts
  // as part of b.
  for (const auto& part : url.lexically_normal()) parts.push_back(part.string());
  // <installation>/app/<id>/...: the Flatpak installations keep their
  // applications in folders named "app".
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    // In /var/lib/flatpak/app/org.example.Tool/current, "app" is part 4, "flatpak" part 3 and the
    // identifier part 5. The loop bound ensures that a part follows.
    if (parts[i] == "app" && i >= 2 && parts[i - 1] == "flatpak") return iconNamed(parts[i + 1]);
  }
  if (parts.size() >= 3 && parts[0] == "/" && parts[1] == "snap") {
    if (auto file = firstIconFile(fs::path("/snap") / parts[2] / "current" / "meta" / "gui")) {
      if (auto icon = platform::IconTheme::icon(file->string())) return icon;
    }
    return genericIcon();
  }
  return nullptr;
}

namespace {

std::optional<fs::path> firstImageBelow(const fs::path& folder, int depth) {
  if (depth > 16) return std::nullopt;
  std::vector<fs::path> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  // Directory order is unspecified; sorting makes the chosen image repeatable.
  std::sort(entries.begin(), entries.end());
  for (const auto& entry : entries) {
    std::string name = entry.filename().string();
    if (name.empty() || name.front() == '.') continue;
    std::error_code typeError;
    // Links to folders are not followed, so a loop of links cannot trap the walk.
    if (fs::symlink_status(entry, typeError).type() == fs::file_type::directory) {
      // Folders are searched as they come up in the order, so an image in "a/" wins over "b.png"
      // beside it.
      if (auto found = firstImageBelow(entry, depth + 1)) return found;
    } else if (isImageFile(name)) {
      return entry;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> FileIconManager::firstIconFile(const fs::path& folder) { return firstImageBelow(folder, 0); }

}  // namespace Hostara
