#pragma once
// A store of folders the user granted this program, kept across runs in a
// defaults store that the caller hands in: the list of granted paths under
// "Bookmarks", and under each path the folder's bookmark
// (Hostara/Permissions/FolderBookmark.h). Construction restores every
// listed folder that is still there, is the same folder and may be used
// (access(2)); the others are skipped (a missing or replaced folder with a
// log line) and stay listed until the list is next written.
//
// Folders are asked for with the folder chooser (platform/ui/OpenPanel.h)
// as a sheet of a window, starting in the user's home folder or a given
// one, its button labelled with the text "ALLOW" of the library's bundle.
// A store that fails (no such folder, no access, the defaults cannot be
// written) is reported: store() answers false and requestAccess hands no
// folder to its completion. Used on the main thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/UserDefaults.h"

namespace platform {
class Window;
}

namespace Hostara {

class IFolderPermissions {
 public:
  using Url = std::filesystem::path;
  using Completion = std::function<void(std::optional<Url>)>;

  virtual ~IFolderPermissions() = default;
  virtual long count() const = 0;
  virtual std::vector<std::string> keys() const = 0;
  virtual std::set<Url> storedUrls() const = 0;
  virtual bool store(const Url& url) = 0;
  virtual void removePath(const std::string& path) = 0;
  virtual void remove(const Url& url) = 0;
  virtual void requestAccess(platform::Window* window, Completion completion) = 0;
  virtual void requestAccess(platform::Window* window, const Url& directory, Completion completion) = 0;
  virtual bool hasAccess(const Url& url) const = 0;
  virtual bool hasAccessToAll(const std::vector<Url>& urls) const = 0;
  virtual void removeAll() = 0;
};

class FolderPermissions : public IFolderPermissions {
 public:
  static constexpr const char* key = "Bookmarks";
  // More listed paths than this are not restored.
  static constexpr std::size_t maximumFolders = 1000;

  explicit FolderPermissions(std::shared_ptr<platform::UserDefaults> userDefaults);

  std::shared_ptr<platform::UserDefaults> userDefaults;

  // The number of folders under access (storedUrls, not keys).
  long count() const override;
  // The paths restored or stored during this run, in the order they came;
  // a path stored twice is listed twice.
  std::vector<std::string> keys() const override { return keys_; }
  std::set<Url> storedUrls() const override { return storedUrls_; }

  bool store(const Url& url) override;
  // Forgets the folder: its bookmark, its place in storedUrls and every
  // listing of its path.
  void removePath(const std::string& path) override;
  void remove(const Url& url) override;
  void removeAll() override;
  void requestAccess(platform::Window* window, Completion completion) override;
  void requestAccess(platform::Window* window, const Url& directory, Completion completion) override;
  bool hasAccess(const Url& url) const override;
  bool hasAccessToAll(const std::vector<Url>& urls) const override;

 protected:
  // Resolves one stored bookmark and, when the folder may be used, takes
  // it in under the listed path.
  virtual void restore(const std::string& path, const std::vector<std::uint8_t>& data);

 private:
  void load();
  bool writeKeys();

  std::vector<std::string> keys_;
  std::set<Url> storedUrls_;
  // Gone with this object: a chooser that closes later stores nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Hostara
