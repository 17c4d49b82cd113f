/*
 * Builds application records from desktop entries, either for the whole scan or for one file. Both
 * ways end in makeRecord, which takes the name from the entry and then finds program folder and
 * version by the kind of package: Flatpak, Snap or ordinary program. The install date comes last,
 * because it is read from the location chosen before.
 */
#include <memory>

#include "Hostara/Applications/App.h"
#include "Hostara/Applications/FileIconManager.h"
#include "Hostara/Apps/Apps.h"
#include "platform/kernel/fs/FileFacts.h"
#include "platform/qt/AppStream.h"
#include "platform/qt/ApplicationEntries.h"
#include "platform/qt/RunningApplications.h"

namespace Hostara {

namespace fs = std::filesystem;

namespace {

std::shared_ptr<App> makeRecord(const std::string& identifier, const fs::path& file,
                                const platform::DesktopEntry& entry, const platform::AppStreamVersions& versions) {
  // An entry without a Name shows its identifier instead.
  std::string name = entry.localizedValue("Name", platform::messagesLocale()).value_or(identifier);
  auto app = std::make_shared<App>(name, identifier);
  // The constructor looked up entry file and icon by identifier alone, which may lead to a
  // different file than the one being recorded.
  if (app->baseUrl != file) {
    // Another entry decides for the identifier: this one's own icon.
    app->baseUrl = file;
    app->icon = FileIconManager::shared().iconForURL(file);
  }
  if (auto flatpak = platform::ApplicationEntries::flatpakFolder(entry, file)) {
    app->binaryFile = *flatpak;
    app->version = platform::AppStreamVersions::versionIn(*flatpak / "current" / "active" / "files" / "share",
                                                          entry.value("X-Flatpak").value_or(identifier));
  } else if (auto snap = platform::ApplicationEntries::snapFolder(entry)) {
    app->binaryFile = *snap;
    app->version = platform::AppStreamVersions::snapVersion(*snap);
  } else {
    // Falls back to the entry file when no program is found. All three branches thus set
    // binaryFile, which the birth time lookup below dereferences unchecked.
    app->binaryFile = platform::RunningApplications::program(entry).value_or(file);
    app->version = versions.version(identifier);
  }
  if (auto born = platform::kernel::birthTime(*app->binaryFile)) app->installed = platform::Date{*born};
  return app;
}

}  // namespace

std::vector<std::shared_ptr<App>> Apps::installedApplications() {
  // Loaded once and shared by all records of the scan.
  auto versions = platform::AppStreamVersions::load();
  std::vector<std::shared_ptr<App>> result;
  for (const auto& found : platform::ApplicationEntries::scan()) {
    result.push_back(makeRecord(found.identifier, found.file, found.entry, versions));
  }
  return result;
}

std::shared_ptr<App> Apps::application(const fs::path& entryFile) {
  auto identifier = bundleIdentifier(entryFile);
  if (!identifier) return nullptr;
  auto entry = platform::DesktopEntry::load(entryFile);
  // bundleIdentifier has already read this file, but it may have vanished or changed before this
  // second read.
  if (!entry) return nullptr;
  return makeRecord(*identifier, entryFile, *entry, platform::AppStreamVersions::load());
}

std::optional<std::string> Apps::bundleIdentifier(const fs::path& entryFile) {
  auto entry = platform::DesktopEntry::load(entryFile);
  if (!entry || !platform::ApplicationEntries::isApplication(*entry)) return std::nullopt;
  return platform::ApplicationEntries::identifierOf(entryFile);
}

}  // namespace Hostara
