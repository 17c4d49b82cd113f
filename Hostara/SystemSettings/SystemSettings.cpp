#include "Hostara/SystemSettings/SystemSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "Hostara/Applications/FileIconManager.h"
#include "platform/core/Log.h"
#include "platform/qt/ApplicationEntries.h"
#include "platform/qt/Workspace.h"
#include "platform/ui/IconTheme.h"

namespace Hostara {

namespace {

constexpr const char* kCategory = "settings";

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The settings application of a desktop: its desktop entries (the first
// installed one is started) and its programs (the first installed one is
// started where no entry is).
struct SettingsApplication {
  std::vector<std::string> entries;
  std::vector<std::string> programs;
};

const SettingsApplication& settingsApplication(SettingsDesktop desktop) {
  static const SettingsApplication gnome{{"org.gnome.Settings", "gnome-control-center"}, {"gnome-control-center"}};
  static const SettingsApplication kde{{"systemsettings", "org.kde.systemsettings", "kdesystemsettings"},
                                       {"systemsettings", "systemsettings5"}};
  static const SettingsApplication none{};
  switch (desktop) {
    case SettingsDesktop::gnome:
      return gnome;
    case SettingsDesktop::kde:
      return kde;
    case SettingsDesktop::unknown:
      break;
  }
  return none;
}

std::optional<std::filesystem::path> firstEntry(const std::vector<std::string>& identifiers) {
  for (const auto& identifier : identifiers) {
    if (auto file = platform::ApplicationEntries::find(identifier)) return file;
  }
  return std::nullopt;
}

// Starts the entry, else the first program that is installed, with the arguments.
bool start(const std::optional<std::filesystem::path>& entry, const std::vector<std::string>& programs,
           const std::vector<std::string>& arguments) {
  if (entry && platform::Workspace::openApplication(entry->string())) return true;
  for (const auto& program : programs) {
    if (platform::Workspace::startProgram(program, arguments)) return true;
  }
  return false;
}

}  // namespace

SettingsDesktop SystemSettings::currentDesktop() {
  const char* value = std::getenv("XDG_CURRENT_DESKTOP");
  std::string_view list = value ? value : "";
  while (!list.empty()) {
    auto colon = list.find(':');
    std::string_view name = list.substr(0, colon);
    if (sameName(name, "GNOME") || sameName(name, "Unity")) return SettingsDesktop::gnome;
    if (sameName(name, "KDE")) return SettingsDesktop::kde;
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return SettingsDesktop::unknown;
}

platform::ImageRef SystemSettings::icon() {
  auto desktop = currentDesktop();
  for (const auto& identifier : settingsApplication(desktop).entries) {
    if (platform::ApplicationEntries::find(identifier)) return FileIconManager::shared().iconNamed(identifier);
  }
  if (auto themed = platform::IconTheme::firstIcon({"preferences-system", "preferences-desktop"})) return themed;
  return FileIconManager::genericIcon();
}

bool SystemSettings::open() {
  auto desktop = currentDesktop();
  const auto& application = settingsApplication(desktop);
  if (desktop == SettingsDesktop::unknown) {
    platform::logWarning(kCategory, "the settings were not opened: this desktop has no known settings application");
    return false;
  }
  if (start(firstEntry(application.entries), application.programs, {})) return true;
  platform::logWarning(kCategory, "the settings were not opened: the settings application is not installed");
  return false;
}

bool SystemSettings::openPanel(const std::optional<std::string>& gnomePanel,
                               const std::optional<std::string>& kdeModule, const std::string& what) {
  auto desktop = currentDesktop();
  std::optional<std::string> page;
  std::string entry;
  if (desktop == SettingsDesktop::gnome && gnomePanel) {
    page = gnomePanel;
    entry = "gnome-" + *gnomePanel + "-panel";
  } else if (desktop == SettingsDesktop::kde && kdeModule) {
    page = kdeModule;
    entry = *kdeModule;
  }
  if (!page) {
    platform::logWarning(kCategory, "the {} settings were not opened: this desktop has no such page", what);
    return false;
  }
  if (start(platform::ApplicationEntries::find(entry), settingsApplication(desktop).programs, {*page})) return true;
  platform::logWarning(kCategory, "the {} settings were not opened: the settings application is not installed", what);
  return false;
}

bool SystemSettings::openPage(SystemSettingsPage page) {
  switch (page) {
    case SystemSettingsPage::privacy:
      return openPanel("privacy", "kcm_recentFiles", "privacy");
    case SystemSettingsPage::sharing:
      return openPanel("sharing", std::nullopt, "sharing");
    case SystemSettingsPage::fullDiskAccess:
      return openPanel("applications", "kcm_flatpak", "full disk access");
  }
  return false;
}

}  // namespace Hostara
