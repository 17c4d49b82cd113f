#pragma once
// The record of one installed application: its name, icon, identifier,
// version, where it lies and where its data lies, with the disk space of
// each location. Apps::installedApplications and Apps::application (see
// Hostara/Apps/Apps.h) make such records from desktop entries:
//
// - identifier: the desktop-file ID (platform/qt/ApplicationEntries.h);
// - name: the entry's Name in the messages locale (Name[de_DE], Name[de],
//   ... Name);
// - baseUrl: the entry file;
// - binaryFile: the application's own folder for a Flatpak
//   (<installation>/app/<id>) or a Snap (/snap/<name>), else the program
//   the entry runs (TryExec, else the first Exec argument, found on PATH);
// - version: the newest release of the application's AppStream metainfo
//   (for a Flatpak the metainfo inside its folder, for a Snap the version
//   in its meta/snap.yaml), never the entry's Version key, which is that of
//   the file format;
// - installed: the birth time of binaryFile where the file system records one.
// No desktop facility records an application's copyright: it stays absent.
// A desktop entry names one application, with nothing nested inside it, so
// records have no children, and there is no folder of build products to
// look into.
// container, preferences, savedState, caches, lastOpened and selected are
// only ever set by the caller.
//
// Sizes are byte counts of the locations as they are on disk when asked: a
// file's size, the sum of the files below a folder, 0 for an absent or
// missing location; sums saturate.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Calendar.h"
#include "platform/core/Image.h"

namespace Hostara {

class App {
 public:
  using Url = std::filesystem::path;

  // Sets the icon (FileIconManager::iconNamed of the identifier) and the
  // base URL: the entry file of the identifier where there is one, else
  // where the user's own entry would be ($XDG_DATA_HOME/applications/<id>.desktop).
  App(std::string name, std::string identifier);
  virtual ~App() = default;

  std::string name;
  platform::ImageRef icon;
  std::string identifier;
  std::optional<platform::Date> installed;
  std::optional<platform::Date> lastOpened;
  bool selected = false;
  std::optional<std::string> version;
  std::optional<Url> baseUrl;
  std::optional<std::string> copyright;
  std::optional<Url> binaryFile;
  std::optional<Url> container;
  std::optional<Url> preferences;
  std::optional<Url> savedState;
  std::vector<Url> caches;

  std::uint64_t binaryFileSize() const;
  std::uint64_t containerSize() const;
  std::uint64_t preferencesSize() const;
  std::uint64_t savedStateSize() const;
  std::uint64_t cachesSize() const;
  std::uint64_t totalSize() const;

  // The disk space of one location (0 when absent or missing).
  static std::uint64_t sizeOf(const std::optional<Url>& location);
};

using AppRef = std::shared_ptr<App>;

}  // namespace Hostara
