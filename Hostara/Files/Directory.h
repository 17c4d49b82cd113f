#pragma once
// Well-known folders of the user's account and of the system, each as an
// absolute path, computed anew on every call and never checked for
// existence.
//
// The folders lie in the user's real home: the home folder of the password
// database (HOME may point elsewhere), and the XDG base folders as the host
// sees them (inside a Flatpak sandbox the HOST_XDG_* variables, which name
// the host's folders, take the place of the sandbox's own XDG_* ones; a
// variable counts only when it holds an absolute path). Only appDocuments
// is the process's own view.
//
// | case               | folder                                                   |
// |--------------------|----------------------------------------------------------|
// | applications       | $XDG_DATA_HOME/applications (the user's desktop entries) |
// | user               | the home folder of the password database                 |
// | preferences        | $XDG_CONFIG_HOME (~/.config)                             |
// | caches             | $XDG_CACHE_HOME (~/.cache)                               |
// | applicationSupport | $XDG_DATA_HOME (~/.local/share)                          |
// | containers         | ~/.var/app (the Flatpak applications' own folders)       |
// | savedState         | $XDG_STATE_HOME (~/.local/state)                         |
// | trash              | $XDG_DATA_HOME/Trash                                     |
// | spotifyCache       | $XDG_CACHE_HOME/spotify                                  |
// | userLaunchAgents   | $XDG_CONFIG_HOME/systemd/user (the user's services)      |
// | volumes            | /run/media/<user> where it exists, else /media/<user>    |
// | documents          | XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents    |
// | downloads          | XDG_DOWNLOAD_DIR of user-dirs.dirs, else ~/Downloads     |
// | appDocuments       | the documents folder as this process sees it (HOME and   |
// |                    | its own XDG_CONFIG_HOME; inside a sandbox, its own)      |
//
// user-dirs.dirs ($XDG_CONFIG_HOME/user-dirs.dirs) is read as data, never run:
// a line NAME="$HOME/sub" or NAME="/path", backslash escapes undone; any other
// value is ignored.
//
// No case stands for one folder of all of an account's application data
// (its parts are the XDG folders above) or for the user's own system
// services (those belong to the administrator).

#include <filesystem>
#include <optional>
#include <string>

namespace Hostara {

enum class Directory {
  applications,
  user,
  preferences,
  caches,
  applicationSupport,
  containers,
  savedState,
  trash,
  spotifyCache,
  userLaunchAgents,
  volumes,
  documents,
  downloads,
  appDocuments,
};

std::filesystem::path url(Directory directory);
std::string path(Directory directory);
// The last component of the path.
std::string name(Directory directory);

// The folder that a user-dirs.dirs text names for a key ("XDG_DOCUMENTS_DIR"),
// with $HOME as the given home; absent when the text does not name it well.
std::optional<std::filesystem::path> userDirectory(const std::string& text, const std::string& key,
                                                   const std::filesystem::path& home);

}  // namespace Hostara
