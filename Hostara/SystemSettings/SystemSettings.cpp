/*
 * Tells the running desktop from the environment and starts that desktop's settings program, on
 * its start page or on one given page. Requests by page, or by GNOME and KDE names, are first
 * turned into a SettingsPanel, and the overload that takes one picks the current desktop's name
 * from it. Both ways of opening end in the local start helper, which tries a desktop entry before
 * any program. The desktop is read anew for every request, the tables are constant, and no other
 * state is kept between calls.
 */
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

constexpr const char* kCategory = "Hostara/settings";

// The sizes are compared first because this form of std::equal reads as many characters from b as
// a has. The casts matter too: std::tolower is undefined for negative char values.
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

// Returns a reference to a function-local static, built on the first call and kept until the
// program ends, so callers may hold on to it. An unknown desktop gets empty lists, over which the
// callers' loops simply do nothing.
const SettingsApplication& settingsApplication(SettingsDesktop desktop) {
  static const SettingsApplication gnome{{"org.gnome.Settings", "gnome-control-center"}, {"gnome-control-center"}};
  static const SettingsApplication kde{{"systemsettings", "org.kde.systemsettings", "kdesystemsettings"},
                                       {"systemsettings", "systemsettings5"}};
  static const SettingsApplication cinnamon{{"cinnamon-settings"}, {"cinnamon-settings"}};
  static const SettingsApplication xfce{{"xfce-settings-manager"}, {"xfce4-settings-manager"}};
  static const SettingsApplication mate{{"matecc", "mate-control-center"}, {"mate-control-center"}};
  static const SettingsApplication lxqt{{"lxqt-config"}, {"lxqt-config"}};
  static const SettingsApplication none{};
  switch (desktop) {
    case SettingsDesktop::gnome:
      return gnome;
    case SettingsDesktop::kde:
      return kde;
    case SettingsDesktop::cinnamon:
      return cinnamon;
    case SettingsDesktop::xfce:
      return xfce;
    case SettingsDesktop::mate:
      return mate;
    case SettingsDesktop::lxqt:
      return lxqt;
    case SettingsDesktop::unknown:
      break;
  }
  return none;
}

// GNOME's panels in the other desktops' words (nullptr: that desktop has
// no such page). Xfce's, MATE's and LXQt's are the pages' own programs.
struct KnownPanel {
  const char* gnome;
  const char* kde;
  const char* cinnamon;
  const char* xfce;
  const char* mate;
  const char* lxqt;
};

// The rows are filled by position, so the column order must stay that of KnownPanel's fields. One
// program may serve several rows: lxqt-config-input stands for both keyboard and mouse.
constexpr KnownPanel kKnownPanels[] = {
    {"notifications", "kcm_notifications", "notifications", "xfce4-notifyd-config", "mate-notification-properties",
     "lxqt-config-notificationd"},
    {"network", "kcm_networkmanagement", "network", nullptr, nullptr, nullptr},
    {"sound", "kcm_pulseaudio", "sound", nullptr, "mate-volume-control", nullptr},
    {"display", "kcm_kscreen", "display", "xfce4-display-settings", "mate-display-properties", "lxqt-config-monitor"},
    {"keyboard", "kcm_keyboard", "keyboard", "xfce4-keyboard-settings", "mate-keyboard-properties",
     "lxqt-config-input"},
    {"mouse", "kcm_mouse", "mouse", "xfce4-mouse-settings", "mate-mouse-properties", "lxqt-config-input"},
    {"power", "kcm_powerdevilprofilesconfig", "power", "xfce4-power-manager-settings", "mate-power-preferences",
     "lxqt-config-powermanagement"},
    {"bluetooth", "kcm_bluetooth", "bluetooth", nullptr, nullptr, nullptr},
    {"privacy", "kcm_recentFiles", "privacy", nullptr, nullptr, nullptr},
};

// Building a std::string from a null pointer is undefined, so a null table cell has to become an
// absent value here.
std::optional<std::string> text(const char* name) { return name ? std::optional<std::string>(name) : std::nullopt; }

// The list order is the order of preference: for GNOME, org.gnome.Settings is looked up before
// gnome-control-center.
std::optional<std::filesystem::path> firstEntry(const std::vector<std::string>& identifiers) {
  for (const auto& identifier : identifiers) {
    if (auto file = platform::ApplicationEntries::find(identifier)) return file;
  }
  return std::nullopt;
}

// Starts the entry, else the first program that is installed, with the arguments.
bool start(const std::optional<std::filesystem::path>& entry, const std::vector<std::string>& programs,
           const std::vector<std::string>& arguments) {
  // The arguments are not handed to the entry, so the caller must pass an entry that already
  // stands for the wanted page. An entry that fails to open is no final failure; the programs are
  // tried next.
  if (entry && platform::Workspace::openApplication(entry->string())) return true;
  for (const auto& program : programs) {
    if (platform::Workspace::startProgram(program, arguments)) return true;
  }
  return false;
}

}  // namespace

SettingsDesktop SystemSettings::currentDesktop() {
  const char* value = std::getenv("XDG_CURRENT_DESKTOP");
  // A string_view must not be made from a null pointer. An unset variable therefore counts as an
  // empty list, which skips the loop and gives unknown.
  std::string_view list = value ? value : "";
  while (!list.empty()) {
    // With "ubuntu:GNOME" the first round sees "ubuntu", which matches nothing, and drops 7
    // characters; the second sees "GNOME" and returns. In that last round find gives npos, and
    // substr then takes the whole rest.
    auto colon = list.find(':');
    std::string_view name = list.substr(0, colon);
    if (sameName(name, "GNOME") || sameName(name, "Unity")) return SettingsDesktop::gnome;
    if (sameName(name, "KDE")) return SettingsDesktop::kde;
    if (sameName(name, "X-Cinnamon") || sameName(name, "Cinnamon")) return SettingsDesktop::cinnamon;
    if (sameName(name, "XFCE")) return SettingsDesktop::xfce;
    if (sameName(name, "MATE")) return SettingsDesktop::mate;
    if (sameName(name, "LXQt")) return SettingsDesktop::lxqt;
    // Must come before the prefix is removed: npos + 1 wraps to 0, so nothing would be dropped and
    // the loop would not end.
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return SettingsDesktop::unknown;
}

platform::ImageRef SystemSettings::icon() {
  auto desktop = currentDesktop();
  // The identifier of the first installed entry doubles as the icon's name. An unknown desktop has
  // no entries and goes straight on to the theme's icons.
  for (const auto& identifier : settingsApplication(desktop).entries) {
    if (platform::ApplicationEntries::find(identifier)) return FileIconManager::shared().iconNamed(identifier);
  }
  if (auto themed = platform::IconTheme::firstIcon({"preferences-system", "preferences-desktop"})) return themed;
  return FileIconManager::genericIcon();
}

bool SystemSettings::open() {
  auto desktop = currentDesktop();
  const auto& application = settingsApplication(desktop);
  // Checked apart from the start attempt so that the log tells an unknown desktop from a settings
  // application that is not installed.
  if (desktop == SettingsDesktop::unknown) {
    platform::logWarning(kCategory, "the settings were not opened: this desktop has no known settings application");
    return false;
  }
  if (start(firstEntry(application.entries), application.programs, {})) return true;
  platform::logWarning(kCategory, "the settings were not opened: the settings application is not installed");
  return false;
}

SettingsPanel SystemSettings::knownPanel(const std::string& gnomePanel) {
  for (const KnownPanel& known : kKnownPanels) {
    // The comparison is exact, letter case included, unlike the one for desktop names.
    if (gnomePanel == known.gnome) {
      return {text(known.gnome), text(known.kde),  text(known.cinnamon),
              text(known.xfce),  text(known.mate), text(known.lxqt)};
    }
  }
  // With the other names absent, openPanel logs and returns false for such a panel on desktops
  // other than GNOME.
  return {.gnome = gnomePanel};
}

bool SystemSettings::openPanel(const std::optional<std::string>& gnomePanel,
                               const std::optional<std::string>& kdeModule, const std::string& what) {
  SettingsPanel panel = gnomePanel ? knownPanel(*gnomePanel) : SettingsPanel{};
  // The caller's two names replace the table's, even when absent. For "sound" without a KDE
  // module, the table's kcm_pulseaudio is dropped and KDE counts as lacking the page.
  panel.gnome = gnomePanel;
  panel.kde = kdeModule;
  return openPanel(panel, what);
}

bool SystemSettings::openPanel(const SettingsPanel& panel, const std::string& what) {
  const auto desktop = currentDesktop();
  std::optional<std::string> page;
  std::string entry;
  // The page's own program (Xfce, MATE, LXQt) or the settings program with the page.
  bool ownProgram = false;
  switch (desktop) {
    case SettingsDesktop::gnome:
      page = panel.gnome;
      // Builds the name of the page's own desktop entry: "sound" becomes "gnome-sound-panel". The
      // bare page name is kept as well, as the argument for the settings program.
      if (page) entry = "gnome-" + *page + "-panel";
      break;
    case SettingsDesktop::kde:
      page = panel.kde;
      if (page) entry = *page;
      break;
    case SettingsDesktop::cinnamon:
      page = panel.cinnamon;
      if (page) entry = "cinnamon-settings-" + *page;
      break;
    case SettingsDesktop::xfce:
      // Here the page name is itself the program and the entry to look up, so `entry` stays empty
      // and is not used.
      page = panel.xfce;
      ownProgram = true;
      break;
    case SettingsDesktop::mate:
      page = panel.mate;
      ownProgram = true;
      break;
    case SettingsDesktop::lxqt:
      page = panel.lxqt;
      ownProgram = true;
      break;
    case SettingsDesktop::unknown:
      break;
  }
  // An unknown desktop also ends here, since its case leaves the page absent.
  if (!page) {
    platform::logWarning(kCategory, "the {} settings were not opened: this desktop has no such page", what);
    return false;
  }
  // On MATE, "mate-display-properties" is looked up as an entry, then run without arguments. On
  // GNOME, "sound" is looked up as gnome-sound-panel, then run as gnome-control-center with the
  // argument "sound".
  const bool started =
      ownProgram ? start(platform::ApplicationEntries::find(*page), {*page}, {})
                 : start(platform::ApplicationEntries::find(entry), settingsApplication(desktop).programs, {*page});
  if (started) return true;
  platform::logWarning(kCategory, "the {} settings were not opened: the settings application is not installed", what);
  return false;
}

bool SystemSettings::openPage(SystemSettingsPage page) {
  // There is no default case, so compilers can warn when a new enumerator is not handled. Only a
  // value outside the enumeration reaches the return below.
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
