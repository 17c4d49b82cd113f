#pragma once
// The installed applications as the desktop knows them: the desktop entries
// of the XDG applications folders ($XDG_DATA_HOME/applications, then each
// $XDG_DATA_DIRS/applications, in that order of precedence).
//
// An entry's identifier is its desktop-file ID without ".desktop": its path
// below the applications folder with each "/" made a "-"
// (kde4/konsole.desktop is "kde4-konsole"). For each identifier the first
// folder that has it decides: an entry there that is hidden (Hidden=true),
// unreadable or not an application (Type other than Application) takes the
// identifier out, also when a later folder has an entry for it.
//
// Applications installed by Flatpak or Snap carry the name of their package
// (X-Flatpak, X-SnapInstanceName); their own folders are found from it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/DesktopEntry.h"

namespace platform {

struct ApplicationEntry {
  std::string identifier;
  std::filesystem::path file;
  DesktopEntry entry;
};

class ApplicationEntries {
 public:
  // Every application, sorted by identifier. folders: in order of precedence
  // (empty: the XDG applications folders).
  static std::vector<ApplicationEntry> scan(const std::vector<std::filesystem::path>& folders = {});

  // The identifier of an entry file: its ID below the first of the folders
  // that holds it, else its file name; absent when the name does not end in
  // ".desktop".
  static std::optional<std::string> identifierOf(const std::filesystem::path& file,
                                                 const std::vector<std::filesystem::path>& folders = {});

  // The entry file of an identifier in the first folder that has it ("a-b"
  // may be a-b.desktop or a/b.desktop); absent when none has it or the
  // first one found is hidden or cannot be read. Only files inside the
  // folders are looked at: a dash never stands for a separator where that
  // would make an absolute path or an empty, "." or ".." part ("-tmp-x",
  // "a-..-b").
  static std::optional<std::filesystem::path> find(const std::string& identifier,
                                                   const std::vector<std::filesystem::path>& folders = {});

  // Not hidden and of the type Application.
  static bool isApplication(const DesktopEntry& entry);

  // The XDG applications folders, in order of precedence.
  static std::vector<std::filesystem::path> folders();

  // The folder of a Flatpak application (<installation>/app/<id>): the
  // installation is the one whose exports folder holds the entry file, else
  // the user's or the system's installation that has the application.
  static std::optional<std::filesystem::path> flatpakFolder(const DesktopEntry& entry,
                                                            const std::filesystem::path& file);
  // The folder of a Snap (<snapRoot>/<name>); absent when it is not there.
  static std::optional<std::filesystem::path> snapFolder(const DesktopEntry& entry,
                                                         const std::filesystem::path& snapRoot = "/snap");
};

}  // namespace platform
