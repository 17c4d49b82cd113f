#pragma once
// Privacy rights of this program and the settings pages where the user
// grants them.
//
// "Full disk access" means the program is not confined: it does not run in
// a Flatpak sandbox without the host's files, nor in a Snap whose AppArmor
// profile is enforced (platform/kernel/process/Confinement.h). A program
// outside any sandbox has it: file permissions alone decide then.
//
// canReadTccDatabase always answers false: this system keeps no database of
// privacy grants; rights here are file permissions and sandbox permissions.
//
// The privacy pages open in the desktop's settings
// (Hostara/SystemSettings/SystemSettings.h); where the desktop lacks a page
// nothing opens, a line is logged and the call answers false:
//
// | page                   | GNOME panel      | KDE module         |
// |------------------------|------------------|--------------------|
// | privacy                | privacy          | kcm_recentFiles    |
// | accessibility          | universal-access | kcm_access         |
// | allFiles               | applications     | kcm_flatpak        |
// | Assistive              | universal-access | kcm_access         |
// | Camera                 | camera           | (none)             |
// | Diagnostics            | diagnostics      | kcm_feedback       |
// | LocationServices       | location         | (none)             |
// | Microphone             | microphone       | (none)             |
// | Calendars, Contacts, LinkedIn, Reminders, SystemServices: no desktop has such a page |
// | notifications          | notifications    | kcm_notifications  |

#include <optional>
#include <string>

namespace Hostara {

enum class PrivacyPage {
  privacy,
  accessibility,
  allFiles,
  Assistive,
  Calendars,
  Camera,
  Contacts,
  Diagnostics,
  LinkedIn,
  LocationServices,
  Microphone,
  Reminders,
  SystemServices,
};

// "Privacy", "Privacy_Accessibility", ... "Privacy_SystemServices".
std::string rawValue(PrivacyPage page);
// The page of exactly that raw value (letter case counts); absent otherwise.
std::optional<PrivacyPage> privacyPageFromRawValue(const std::string& text);

class Permissions {
 public:
  Permissions() = delete;

  static bool hasFullDiskAccess();
  static bool canReadTccDatabase();
  // True when the page was opened.
  static bool openPrivacySettings(PrivacyPage page);
  static bool openNotificationSettings();
};

}  // namespace Hostara
