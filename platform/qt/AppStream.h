#pragma once
// Application versions from AppStream metainfo: the files
// <data folder>/metainfo/*.metainfo.xml and *.appdata.xml (and the older
// <data folder>/appdata/) that packages install beside their desktop entries.
// A component names its desktop entries by <launchable type="desktop-id">,
// else by its <id>; its version is that of its newest <release> (by
// timestamp or date; the first listed when they carry neither).
// Files larger than maximumFileBytes are not read.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class AppStreamVersions {
 public:
  static constexpr std::uintmax_t maximumFileBytes = 1024 * 1024;

  struct Component {
    // Desktop-file IDs without ".desktop".
    std::vector<std::string> desktopIds;
    std::optional<std::string> version;
  };
  // Absent for text that is not a well-formed component.
  static std::optional<Component> parse(std::string_view xml);
  static std::optional<Component> parseFile(const std::filesystem::path& file);

  // Every metainfo file of the data folders (first folder wins per ID).
  // dataFolders empty: $XDG_DATA_HOME, then each $XDG_DATA_DIRS.
  static AppStreamVersions load(const std::vector<std::filesystem::path>& dataFolders = {});

  // The version of a desktop-file ID (without ".desktop").
  std::optional<std::string> version(const std::string& desktopId) const;

  // The version in a metainfo file named after the ID inside a folder that
  // holds one application's share folder (a Flatpak's files/share).
  static std::optional<std::string> versionIn(const std::filesystem::path& shareFolder, const std::string& id);
  // The "version:" of a Snap's meta/snap.yaml.
  static std::optional<std::string> snapVersion(const std::filesystem::path& snapFolder);

 private:
  std::map<std::string, std::string> versions_;
};

}  // namespace platform
