#pragma once
// The desktop's settings application and some of its pages.
//
// The desktop is told by XDG_CURRENT_DESKTOP (a ":"-separated list, the
// first known name wins, letter case ignored): GNOME (also Unity) opens
// `gnome-control-center <panel>`, KDE `systemsettings <module>`, Cinnamon
// (X-Cinnamon) `cinnamon-settings <module>`; Xfce, MATE and LXQt have one
// program per page (`xfce4-display-settings`, `mate-display-properties`,
// `lxqt-config-monitor`, ...) and a settings manager for the start page. A
// page is started through its own installed desktop entry where there is
// one (GNOME's gnome-<panel>-panel, KDE's kcm_<module>, Cinnamon's
// cinnamon-settings-<module>, the page program's own), whose Exec line runs
// as an argument vector; otherwise the settings program is started with the
// page as its one argument (the page's program alone). Nothing goes through
// a shell.
//
// A page that this desktop lacks, a desktop without a known settings
// program, or a settings program that is not installed gives a log line
// and `false` (not opened).
//
// | page           | GNOME panel  | KDE module      | Cinnamon module |
// |----------------|--------------|-----------------|-----------------|
// | privacy        | privacy      | kcm_recentFiles | privacy         |
// | sharing        | sharing      | (none)          | (none)          |
// | fullDiskAccess | applications | kcm_flatpak     | (none)          |
// Xfce, MATE and LXQt have none of these three. Full disk access is a
// sandboxed application's access to the host's files: the applications'
// permissions pages show and change it.
//
// The other desktops' names of GNOME's panels (knownPanel): notifications,
// network, sound, display, keyboard, mouse, power, bluetooth and privacy,
// each where that desktop has it.

#include <optional>
#include <string>

#include "platform/core/Image.h"

namespace Hostara {

enum class SystemSettingsPage { privacy, sharing, fullDiskAccess };

enum class SettingsDesktop { gnome, kde, cinnamon, xfce, mate, lxqt, unknown };

// One page in each desktop's words; absent where a desktop lacks it. For
// Xfce, MATE and LXQt the name is the page's program.
struct SettingsPanel {
  std::optional<std::string> gnome, kde, cinnamon, xfce, mate, lxqt;
};

class SystemSettings {
 public:
  SystemSettings() = delete;

  // The settings application's icon (the generic settings icon of the
  // theme where it has none). Never null.
  static platform::ImageRef icon();
  // Opens the settings application on its start page.
  static bool open();
  static bool openPage(SystemSettingsPage page);

  static SettingsDesktop currentDesktop();
  // Opens a page by the current desktop's own name for it; an absent name
  // means the desktop lacks that page. `what` names the page in the log.
  static bool openPanel(const SettingsPanel& panel, const std::string& what);
  // The same with GNOME's and KDE's names; the other desktops' names come
  // from knownPanel of the GNOME name.
  static bool openPanel(const std::optional<std::string>& gnomePanel, const std::optional<std::string>& kdeModule,
                        const std::string& what);
  // Every desktop's name of a GNOME panel the table knows; only the GNOME
  // name for one it does not.
  static SettingsPanel knownPanel(const std::string& gnomePanel);
};

}  // namespace Hostara
