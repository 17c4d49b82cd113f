#pragma once
// The desktop's settings application and some of its pages.
//
// The desktop is told by XDG_CURRENT_DESKTOP (a ":"-separated list, the
// first known name wins, letter case ignored): GNOME (also Unity) opens
// `gnome-control-center <panel>`, KDE `systemsettings <module>`. A page is
// started through its own installed desktop entry where there is one
// (GNOME's gnome-<panel>-panel, KDE's kcm_<module>), whose Exec line runs as
// an argument vector; otherwise the settings program is started with the
// page as its one argument. Nothing goes through a shell.
//
// A page that this desktop lacks, a desktop without a known settings
// program, or a settings program that is not installed gives a log line
// and `false` (not opened).
//
// | page           | GNOME panel  | KDE module      |
// |----------------|--------------|-----------------|
// | privacy        | privacy      | kcm_recentFiles |
// | sharing        | sharing      | (none)          |
// | fullDiskAccess | applications | kcm_flatpak     |
// Full disk access is a sandboxed application's access to the host's files:
// the applications' permissions pages show and change it.

#include <optional>
#include <string>

#include "platform/core/Image.h"

namespace Hostara {

enum class SystemSettingsPage { privacy, sharing, fullDiskAccess };

enum class SettingsDesktop { gnome, kde, unknown };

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
  static bool openPanel(const std::optional<std::string>& gnomePanel, const std::optional<std::string>& kdeModule,
                        const std::string& what);
};

}  // namespace Hostara
