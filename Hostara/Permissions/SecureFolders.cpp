/*
 * Stores folder bookmarks under caller-chosen keys and tracks the folders in use in one
 * process-wide set guarded by a mutex. Storing and restoring both end in the same insert, reached
 * after the folder has passed its checks. The chooser requests go through store as well, so a
 * picked folder follows the same path. Stopping access changes the set alone, and removing
 * bookmarks changes the defaults alone.
 */
#include "Hostara/Permissions/SecureFolders.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "Hostara/Permissions/FolderBookmark.h"
#include "Hostara/Permissions/FolderChooser.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/OpenPanel.h"

namespace Hostara {

namespace {

// Both the mutex and the set are local statics, created on first use, so they also work when
// called while other globals are being initialized.
std::mutex& urlsMutex() {
  static std::mutex mutex;
  return mutex;
}

// Callers must hold urlsMutex() for as long as they use the returned reference.
std::set<SecureFolders::Url>& urls() {
  static std::set<SecureFolders::Url> accessed;
  return accessed;
}

void insert(const SecureFolders::Url& url) {
  std::lock_guard lock(urlsMutex());
  urls().insert(url);
}

}  // namespace

// Returns a copy made under the lock, so the caller can walk it while the set changes.
std::set<SecureFolders::Url> SecureFolders::accessedUrls() {
  std::lock_guard lock(urlsMutex());
  return urls();
}

// The set is changed last, so a failed write grants nothing. Storing a second folder under the
// same key replaces the bookmark, but the first folder stays in the set until stopAccessing.
bool SecureFolders::store(const Url& url, const std::string& key) {
  auto bookmark = FolderBookmark::make(url);
  if (!bookmark || !FolderBookmark::canAccess(bookmark->path())) {
    platform::logWarning("permissions", "cannot remember {}: not a folder this program may use", url.string());
    return false;
  }
  if (!platform::UserDefaults::standard()->set(key, bookmark->data())) {
    platform::logWarning("permissions", "cannot remember {}: the bookmark could not be stored", url.string());
    return false;
  }
  insert(bookmark->path());
  return true;
}

bool SecureFolders::restoreBookmark(const std::vector<std::uint8_t>& data) {
  auto bookmark = FolderBookmark::fromData(data);
  // Missing and stale folders are refused alike, and the caller cannot tell which it was from the
  // false result.
  if (!bookmark || bookmark->resolve() != FolderBookmark::Resolution::resolved ||
      !FolderBookmark::canAccess(bookmark->path())) {
    return false;
  }
  insert(bookmark->path());
  return true;
}

bool SecureFolders::restore(const std::string& key) {
  auto data = platform::UserDefaults::standard()->dataValue(key);
  return data && restoreBookmark(*data);
}

void SecureFolders::restoreAll(const std::vector<std::string>& keys) {
  // Results are ignored, so one key that fails does not keep the later ones from being restored.
  for (const auto& key : keys) restore(key);
}

void SecureFolders::stopAccessing(const Url& url) {
  std::lock_guard lock(urlsMutex());
  urls().erase(FolderBookmark::normalized(url));
}

void SecureFolders::removeBookmarks(const std::vector<std::string>& keys) {
  auto defaults = platform::UserDefaults::standard();
  for (const auto& key : keys) {
    if (defaults->object(key)) defaults->remove(key);
  }
}

bool SecureFolders::hasAccess(const Url& url) {
  std::lock_guard lock(urlsMutex());
  return urls().count(FolderBookmark::normalized(url)) > 0;
}

bool SecureFolders::hasAccessToAll(const std::vector<Url>& list) {
  // Takes no lock here because hasAccess locks for each folder and the mutex is not recursive;
  // holding it around the loop would lock it twice. An empty list gives true.
  return std::all_of(list.begin(), list.end(), [](const Url& u) { return hasAccess(u); });
}

void SecureFolders::requestAccess(platform::Window* window, const Url& directory, const std::string& key,
                                  const std::string& prompt, std::function<void(bool)> completion) {
  chooseFolder(window, directory, prompt,
               [key, completion = std::move(completion)](std::optional<Url> url, const auto&) {
                 // A cancelled chooser leaves url absent, and store is then not called.
                 bool stored = url && store(*url, key);
                 if (completion) completion(stored);
               });
}

void SecureFolders::requestFolder(platform::Window* window, const std::optional<Url>& directory, const std::string& key,
                                  const std::string& prompt, std::function<void(std::optional<Url>)> completion) {
  chooseFolder(window, directory, prompt,
               [key, completion = std::move(completion)](std::optional<Url> url, const platform::OpenPanel& panel) {
                 std::optional<Url> shown;
                 // The bookmark belongs to the picked folder, but the completion gets the panel's
                 // directory: with "/a/b" picked while the chooser shows "/a", "/a/b" is stored
                 // and "/a" is handed on.
                 if (url && store(*url, key)) shown = panel.directoryUrl;
                 if (completion) completion(shown);
               });
}

}  // namespace Hostara
