/*
 * Keeps one autostart file per identifier, and checks the marker key before it reports on,
 * replaces or removes that file. The methods start from entryPath(), which has no value for an
 * unusable identifier or without a config folder. Nothing about the registration is cached: each
 * query loads the file again, so changes made by the desktop's settings are seen at once. Only
 * registerItem changes the object, by storing its outcome in failure_.
 */
#include "platform/qt/LoginItem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/AtomicFile.h"
#include "platform/core/Log.h"
#include "platform/core/XdgFolders.h"
#include "platform/qt/DesktopEntry.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCategory = "platform/login-items";

// An identifier becomes a file name: reverse-domain names only.
bool usableIdentifier(const std::string& identifier) {
  // With ".desktop" added, 200 characters become 208, below the usual limit of 255 bytes for a
  // file name.
  if (identifier.empty() || identifier.size() > 200 || identifier.front() == '.') return false;
  for (char c : identifier) {
    bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    // A slash is refused like other characters outside the list, so the identifier cannot lead out
    // of the autostart folder.
    if (!ok) return false;
  }
  return true;
}

}  // namespace

LoginItem::LoginItem(std::string identifier, std::string name, std::vector<std::string> command)
    : identifier_(std::move(identifier)), name_(std::move(name)), command_(std::move(command)) {}

std::optional<fs::path> LoginItem::autostartFolder() {
  auto config = configHome();
  if (!config) return std::nullopt;
  return *config / "autostart";
}

std::optional<fs::path> LoginItem::entryPath() const {
  if (!usableIdentifier(identifier_)) return std::nullopt;
  auto folder = autostartFolder();
  if (!folder) return std::nullopt;
  return *folder / (identifier_ + ".desktop");
}

bool LoginItem::isOurs(const fs::path& file) const {
  auto entry = DesktopEntry::load(file);
  // The value must equal this item's identifier: an entry written for another item and copied to
  // this name does not count as ours.
  return entry && entry->value(markerKey) == identifier_;
}

LoginItemStatus LoginItem::status() const {
  auto path = entryPath();
  if (!path) return LoginItemStatus::notRegistered;
  auto entry = DesktopEntry::load(*path);
  if (!entry || entry->value(markerKey) != identifier_) return LoginItemStatus::notRegistered;
  if (entry->boolean("Hidden") == true || entry->boolean("X-GNOME-Autostart-enabled") == false) {
    return LoginItemStatus::notRegistered;
  }
  return LoginItemStatus::enabled;
}

// Does not look at the keys that switch an entry off, so a command can come back while status()
// says notRegistered.
std::optional<std::vector<std::string>> LoginItem::registeredCommand() const {
  auto path = entryPath();
  if (!path) return std::nullopt;
  auto entry = DesktopEntry::load(*path);
  if (!entry || entry->value(markerKey) != identifier_) return std::nullopt;
  return entry->execArguments();
}

LoginItemFailure LoginItem::obstacle() const {
  auto path = entryPath();
  if (!path) return {LoginItemProblem::noAutostartFolder, {}, {}};
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link under this name is found and counts
  // as foreign instead of being replaced. A path that cannot be examined is not reported as
  // not_found either, and is also left alone.
  if (fs::symlink_status(*path, ec).type() != fs::file_type::not_found && !isOurs(*path)) {
    return {LoginItemProblem::foreignEntry, path->string(), {}};
  }
  return {};
}

bool LoginItem::registerItem() {
  // Overwrites the result of an earlier attempt; with no obstacle the problem is none, and it
  // stays so unless a later step fails.
  failure_ = obstacle();
  if (failure_.problem == LoginItemProblem::noAutostartFolder) {
    logWarning(kCategory, "cannot register \"{}\": no autostart folder for that name", identifier_);
    return false;
  }
  if (failure_.problem == LoginItemProblem::foreignEntry) {
    logWarning(kCategory, "{} was not written by Ostravo; it is left as it is and login at start stays off",
               failure_.path);
    return false;
  }
  auto path = entryPath();
  auto exec = execLine(command_);
  DesktopEntry entry;
  // The whole entry is built in memory first, so a command or name that cannot be written is found
  // before any folder or file is touched.
  bool ok = exec && entry.set("Type", "Application") && entry.set("Name", name_) && entry.set("Exec", *exec) &&
            entry.set("Terminal", "false") && entry.set("X-GNOME-Autostart-enabled", "true") &&
            entry.set(markerKey, identifier_);
  if (!ok) {
    logWarning(kCategory, "cannot register \"{}\": its command cannot be written into an autostart entry", identifier_);
    failure_ = {LoginItemProblem::unusableCommand, path->string(), {}};
    return false;
  }
  // A new autostart folder is the user's alone.
  std::error_code folderError;
  // Only the folders above "autostart" are made here. Their error is not examined, because mkdir
  // fails next if they are missing and supplies the reason that is reported.
  fs::create_directories(path->parent_path().parent_path(), folderError);
  // A folder that already exists is fine and keeps its permissions.
  if (::mkdir(path->parent_path().c_str(), 0700) != 0 && errno != EEXIST) {
    failure_ = {LoginItemProblem::cannotWrite, path->parent_path().string(), std::strerror(errno)};
    logWarning(kCategory, "cannot make {}: {}", failure_.path, failure_.reason);
    return false;
  }
  if (!writeFileAtomically(*path, entry.text(), 0644)) {
    failure_ = {LoginItemProblem::cannotWrite, path->string(), std::strerror(errno)};
    logWarning(kCategory, "cannot write {}: {}", failure_.path, failure_.reason);
    return false;
  }
  return true;
}

bool LoginItem::unregisterItem() {
  auto path = entryPath();
  if (!path) return true;
  std::error_code ec;
  // Nothing under the name means nothing of ours is left, so a repeated call succeeds too.
  if (fs::symlink_status(*path, ec).type() == fs::file_type::not_found) return true;
  if (!isOurs(*path)) {
    logWarning(kCategory, "{} was not written by Ostravo; it is left as it is", path->string());
    return false;
  }
  // remove returns false without an error when the file vanished after the check above; that
  // counts as removed.
  if (!fs::remove(*path, ec) && ec) {
    logWarning(kCategory, "cannot remove {}: {}", path->string(), ec.message());
    return false;
  }
  return true;
}

}  // namespace platform
