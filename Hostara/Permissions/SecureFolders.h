#pragma once
// Folders the user granted, each kept under a key the caller chooses in the
// standard defaults suite (the bookmark of Hostara/Permissions/FolderBookmark.h
// as binary data; no other entry is written). The caller remembers its keys
// and passes them back to restore or remove. The folders taken in during
// this run (stored or restored, and not stopped) form one process-wide set.
//
// Restoring checks that the folder is still there, is the same one and may
// be used (access(2)); anything else is skipped silently and the stored
// bookmark stays. Removing a bookmark does not stop access and stopping
// access does not remove the bookmark. A store that fails is reported:
// store() answers false and the request operations report no success.
// Used on the main thread (the set takes a lock all the same).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {
class Window;
}

namespace Hostara {

class SecureFolders {
 public:
  using Url = std::filesystem::path;

  SecureFolders() = delete;

  static std::set<Url> accessedUrls();

  static bool store(const Url& url, const std::string& key);
  static bool restoreBookmark(const std::vector<std::uint8_t>& data);
  // A key without a bookmark restores nothing.
  static bool restore(const std::string& key);
  static void restoreAll(const std::vector<std::string>& keys);
  static void stopAccessing(const Url& url);
  // Removes the stored bookmark of every listed key that has one.
  static void removeBookmarks(const std::vector<std::string>& keys);
  static bool hasAccess(const Url& url);
  static bool hasAccessToAll(const std::vector<Url>& urls);

  // Asks for a folder with the chooser as a sheet of the window, starting in
  // the directory, its button labelled with the prompt as given; the chosen
  // folder is stored under the key. The completion gets true when a folder
  // was chosen and stored, false when the chooser was cancelled or the store
  // failed.
  static void requestAccess(platform::Window* window, const Url& directory, const std::string& key,
                            const std::string& prompt, std::function<void(bool)> completion);
  // The same with an optional start folder (absent: where the chooser
  // chooses); the completion gets the folder the chooser was showing when
  // a folder was chosen and stored, else nothing.
  static void requestFolder(platform::Window* window, const std::optional<Url>& directory, const std::string& key,
                            const std::string& prompt, std::function<void(std::optional<Url>)> completion);
};

}  // namespace Hostara
