#pragma once
// Icons of applications, found the desktop's way: an application's desktop
// entry names its icon (Icon=), which is a name in the icon theme or an
// absolute path to an image file (see platform/ui/IconTheme.h). Where no
// icon is found the generic executable icon of the theme stands in, and
// where the theme has none, the library's own.
//
// Icons are kept in a cache of at most `capacity` entries, by application
// and by icon name (applications that name the same icon share one
// picture); the least recently used entry goes first. The cache is emptied when the icon
// theme's search paths change. The cache takes a lock: any thread may ask.

#include <cstddef>
#include <filesystem>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/core/Image.h"

namespace Hostara {

class FileIconManager {
 public:
  static constexpr std::size_t defaultCapacity = 256;

  explicit FileIconManager(std::size_t capacity = defaultCapacity);
  virtual ~FileIconManager() = default;

  // The one instance the library uses, made once.
  static FileIconManager& shared();

  // The icon of the application with that identifier (its desktop-file ID,
  // see platform/qt/ApplicationEntries.h); the generic icon when it has no
  // entry, names no icon, or its icon is not found. Never null.
  platform::ImageRef iconNamed(const std::string& identifier);

  // The icon that belongs to a file: a desktop entry file gives its own
  // icon (not cached); a path inside a Flatpak application's folder
  // (.../app/<id>/...) gives that application's icon; a path inside a Snap
  // (/snap/<name>/...) the icon the Snap ships (meta/gui). Null for any
  // other path.
  platform::ImageRef iconForURL(const std::filesystem::path& url);

  // The first image file (.png, .svg, .xpm) below the folder, hidden
  // entries skipped, names in byte order at each level; absent when none.
  std::optional<std::filesystem::path> firstIconFile(const std::filesystem::path& folder);

  // The generic executable icon. Never null.
  static platform::ImageRef genericIcon();

  std::size_t cachedCount() const;
  // Drops every cached icon (they are looked up again when asked for).
  void clear();
  std::size_t capacity() const { return capacity_; }

 private:
  platform::ImageRef cached(const std::string& key);
  void store(const std::string& key, platform::ImageRef icon);

  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::string configuration_;
  std::list<std::pair<std::string, platform::ImageRef>> order_;  // most recent first
  std::unordered_map<std::string, decltype(order_)::iterator> entries_;
};

}  // namespace Hostara
