/*
 * Translates privacy pages to and from their raw names and opens the matching desktop settings
 * panel. One table drives both the name conversions and the panel choice; the notification page
 * bypasses it with fixed names. The disk access answer comes from the process's current
 * confinement.
 */
#include "Hostara/Permissions/Permissions.h"

#include <array>

#include "Hostara/SystemSettings/SystemSettings.h"
#include "platform/kernel/process/Confinement.h"

namespace Hostara {

namespace {

struct PageInfo {
  PrivacyPage page;
  const char* raw;
  const char* gnome;  // null: GNOME has no such page
  const char* kde;    // null: KDE has no such page
};

// Rows are found by their page value, so their order is free except that the first one is the
// fallback of info(). A new page needs a row and a larger array size: with a size above the number
// of rows, the spare entries would have a null raw name, which the lookups below cannot handle.
constexpr std::array<PageInfo, 13> kPages{{
    {PrivacyPage::privacy, "Privacy", "privacy", "kcm_recentFiles"},
    {PrivacyPage::accessibility, "Privacy_Accessibility", "universal-access", "kcm_access"},
    {PrivacyPage::allFiles, "Privacy_AllFiles", "applications", "kcm_flatpak"},
    {PrivacyPage::Assistive, "Privacy_Assistive", "universal-access", "kcm_access"},
    {PrivacyPage::Calendars, "Privacy_Calendars", nullptr, nullptr},
    {PrivacyPage::Camera, "Privacy_Camera", "camera", nullptr},
    {PrivacyPage::Contacts, "Privacy_Contacts", nullptr, nullptr},
    {PrivacyPage::Diagnostics, "Privacy_Diagnostics", "diagnostics", "kcm_feedback"},
    {PrivacyPage::LinkedIn, "Privacy_LinkedIn", nullptr, nullptr},
    {PrivacyPage::LocationServices, "Privacy_LocationServices", "location", nullptr},
    {PrivacyPage::Microphone, "Privacy_Microphone", "microphone", nullptr},
    {PrivacyPage::Reminders, "Privacy_Reminders", nullptr, nullptr},
    {PrivacyPage::SystemServices, "Privacy_SystemServices", nullptr, nullptr},
}};

const PageInfo& info(PrivacyPage page) {
  for (const auto& entry : kPages) {
    if (entry.page == page) return entry;
  }
  // A value without a row is treated as the first entry, the general privacy page, so callers
  // always get a valid reference.
  return kPages.front();
}

// Turns a null table entry into an absent name, since a std::string must not be built from a null
// pointer. Camera, for example, passes "camera" for GNOME and nothing for KDE.
std::optional<std::string> name(const char* text) {
  if (!text) return std::nullopt;
  return std::string(text);
}

}  // namespace

std::string rawValue(PrivacyPage page) { return info(page).raw; }

std::optional<PrivacyPage> privacyPageFromRawValue(const std::string& text) {
  for (const auto& entry : kPages) {
    if (text == entry.raw) return entry.page;
  }
  return std::nullopt;
}

bool Permissions::hasFullDiskAccess() { return platform::kernel::currentConfinement().unconfined(); }

bool Permissions::canReadTccDatabase() { return false; }

bool Permissions::openPrivacySettings(PrivacyPage page) {
  const auto& entry = info(page);
  return SystemSettings::openPanel(name(entry.gnome), name(entry.kde), entry.raw);
}

bool Permissions::openNotificationSettings() {
  return SystemSettings::openPanel("notifications", "kcm_notifications", "notification");
}

}  // namespace Hostara
