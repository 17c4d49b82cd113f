/*
 * Keeps remembered folders in two forms that change together: the listed paths, in order and with
 * repeats, and a set of usable folders that answers access questions. Construction reads the list
 * from the defaults store, then checks the bookmark found under a listed path before taking the
 * folder in. Storing writes the bookmark first, the list second and the set last, so a folder
 * counts as accessible once both writes have succeeded.
 */
#include "Hostara/Permissions/FolderPermissions.h"

#include <algorithm>

#include "Hostara/Files/Directory.h"
#include "Hostara/Permissions/FolderBookmark.h"
#include "Hostara/Permissions/FolderChooser.h"
#include "Hostara/Resources.h"
#include "platform/core/Log.h"

namespace Hostara {

namespace {
constexpr const char* kCategory = "permissions";
}

FolderPermissions::FolderPermissions(std::shared_ptr<platform::UserDefaults> defaults)
    : userDefaults(std::move(defaults)) {
  // Although restore is virtual, a call made during construction reaches this class's own version,
  // not a subclass's override.
  load();
}

long FolderPermissions::count() const { return static_cast<long>(storedUrls_.size()); }

void FolderPermissions::load() {
  if (!userDefaults) return;
  auto list = userDefaults->arrayValue(key);
  // A list that is too long is dropped whole, not cut: 1000 paths are read, 1001 restore nothing.
  if (!list || list->size() > maximumFolders) return;
  // The paths are gathered before the first restore, so a wrong element late in the list cannot
  // leave the earlier folders restored.
  std::vector<std::string> paths;
  for (const auto& element : *list) {
    auto* text = std::get_if<std::string>(&element.value);
    if (!text) return;  // a list with anything but texts restores nothing
    paths.push_back(*text);
  }
  for (const auto& path : paths) {
    if (auto data = userDefaults->dataValue(path)) restore(path, *data);
  }
}

void FolderPermissions::restore(const std::string& path, const std::vector<std::uint8_t>& data) {
  auto bookmark = FolderBookmark::fromData(data);
  // The listed path is also the key the bookmark lies under, so both must spell the folder alike:
  // a listing of "/a/" whose bookmark says "/a" is refused.
  if (!bookmark || bookmark->path().string() != path) {
    platform::logWarning(kCategory, "the stored bookmark of {} is damaged; the folder is not restored", path);
    return;
  }
  switch (bookmark->resolve()) {
    case FolderBookmark::Resolution::missing:
      platform::logWarning(kCategory, "the folder {} is gone; it is not restored", bookmark->path().string());
      return;
    case FolderBookmark::Resolution::stale:
      platform::logInfo(kCategory, "{} is now another folder; it is not restored", bookmark->path().string());
      return;
    case FolderBookmark::Resolution::resolved:
      break;
  }
  if (!FolderBookmark::canAccess(bookmark->path())) return;
  // The set drops repeats and the list keeps them: a path listed twice gives a count of 1 and two
  // keys.
  storedUrls_.insert(bookmark->path());
  keys_.push_back(path);
}

// Writes the whole list anew from keys_, which is why paths skipped at load drop out of it here;
// their bookmarks are not touched.
bool FolderPermissions::writeKeys() {
  platform::PlistArray list;
  for (const auto& path : keys_) list.emplace_back(path);
  return userDefaults && userDefaults->set(key, std::move(list));
}

bool FolderPermissions::store(const Url& url) {
  auto bookmark = FolderBookmark::make(url);
  if (!bookmark) {
    platform::logWarning(kCategory, "cannot remember {}: not an absolute path of a folder", url.string());
    return false;
  }
  const Url& folder = bookmark->path();
  if (!FolderBookmark::canAccess(folder)) {
    platform::logWarning(kCategory, "cannot remember {}: this program may not use it", folder.string());
    return false;
  }
  const std::string path = folder.string();
  if (!userDefaults || !userDefaults->set(path, bookmark->data())) {
    platform::logWarning(kCategory, "cannot remember {}: the bookmark could not be stored", path);
    return false;
  }
  // The path goes in before the write because writeKeys saves keys_ as it stands; when the write
  // fails it is taken off again, so memory does not claim a folder that was not listed.
  keys_.push_back(path);
  if (!writeKeys()) {
    keys_.pop_back();
    platform::logWarning(kCategory, "cannot remember {}: the list of folders could not be stored", path);
    return false;
  }
  storedUrls_.insert(folder);
  return true;
}

// Matches the path as exact text, without normalizing it; remove() brings a folder into the kept
// form first.
void FolderPermissions::removePath(const std::string& path) {
  if (userDefaults) userDefaults->remove(path);
  auto found = std::find_if(storedUrls_.begin(), storedUrls_.end(), [&](const Url& u) { return u.string() == path; });
  if (found != storedUrls_.end()) storedUrls_.erase(found);
  keys_.erase(std::remove(keys_.begin(), keys_.end(), path), keys_.end());
  writeKeys();
}

void FolderPermissions::remove(const Url& url) {
  storedUrls_.erase(FolderBookmark::normalized(url));
  removePath(FolderBookmark::normalized(url).string());
}

void FolderPermissions::removeAll() {
  // Works on a copy because removePath erases from keys_, which would invalidate a loop over keys_
  // itself.
  const auto copy = keys_;
  for (const auto& path : copy) removePath(path);
}

void FolderPermissions::requestAccess(platform::Window* window, Completion completion) {
  requestAccess(window, url(Directory::user), std::move(completion));
}

void FolderPermissions::requestAccess(platform::Window* window, const Url& directory, Completion completion) {
  // The chooser can outlive this object, so its callback carries a weak token that expires with
  // alive_.
  std::weak_ptr<bool> alive = alive_;
  chooseFolder(window, directory, Hostara::bundle().localizedString("ALLOW"),
               [this, alive, completion = std::move(completion)](std::optional<Url> chosen, const auto&) {
                 std::optional<Url> granted;
                 // The token is tested before store, which uses this object. If the object is
                 // gone, the completion still runs and gets no folder.
                 if (chosen && !alive.expired() && store(*chosen)) granted = FolderBookmark::normalized(*chosen);
                 if (completion) completion(granted);
               });
}

bool FolderPermissions::hasAccess(const Url& url) const {
  // Looks for this very folder, not its parents: with "/a" stored, "/a/b" has no access. An empty
  // list passed to hasAccessToAll gives true.
  return storedUrls_.count(FolderBookmark::normalized(url)) > 0;
}

bool FolderPermissions::hasAccessToAll(const std::vector<Url>& urls) const {
  return std::all_of(urls.begin(), urls.end(), [this](const Url& u) { return hasAccess(u); });
}

}  // namespace Hostara
