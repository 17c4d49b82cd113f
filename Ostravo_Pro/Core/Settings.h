#pragma once
// The application's preferences and its named notifications.
//
// Preferences live in the standard defaults suite (platform::UserDefaults::
// standard()). Most are read once, on first use, and kept in memory for the
// whole run, so the refresh tick and the widgets never touch the file; the
// setters write the suite and the kept copy together. A stored value that
// cannot be right (another type, an interval other than 0.5, 1 or 2
// seconds, a text alignment outside 0-2) reads as the default, with a log
// line. Everything here may be called from any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace Ostravo {

// Names of the application's named notifications (posted with no object on
// the default centre, through Baselith::Notifications).
struct NotificationNames {
  // The look of the widgets changed (bold font, alignment, bit mode).
  static constexpr const char* refresh = "Refresh";
  // Settings::interval() changed.
  static constexpr const char* intervalChanged = "IntervalChanged";
  // Settings::iconOnly() changed.
  static constexpr const char* modeChanged = "ModeChanged";
  // Settings::externalIp() and countryCode() were replaced (main thread).
  static constexpr const char* ipDidChange = "IpDidChange";
  // The widget row's layout or alignment changed.
  static constexpr const char* menuBarLayoutChange = "MenuBarLayoutChange";
  // Settings::disableProcesses() changed.
  static constexpr const char* didChangeProcessSettings = "DidChangeProcessSettings";
};

class Settings {
 public:
  // ---- Keys of the standard suite ----
  static constexpr const char* intervalKey = "com.kelvane.Ostravo.Interval";
  static constexpr const char* textAlignmentKey = "com.kelvane.Ostravo.TextAlignment";
  static constexpr const char* bitModeKey = "com.kelvane.Ostravo.BitMode";
  static constexpr const char* iconOnlyKey = "com.kelvane.Ostravo.IconOnly";
  static constexpr const char* menuBarStringKey = "com.kelvane.Ostravo.MenuBarString";
  static constexpr const char* overlayOnStartKey = "com.kelvane.Ostravo.OverlayOnStartKey";
  static constexpr const char* boldFontKey = "OstravoBoldFontKey";
  static constexpr const char* showIpKey = "OstravoShowIp";
  static constexpr const char* wasStartedKey = "OstravoWasStarted";
  static constexpr const char* autoStartServerKey = "AutoStartServer";
  static constexpr const char* autoQuitServerKey = "AutoQuitServer";
  static constexpr const char* customAdapterKey = "CustomAdapter";
  static constexpr const char* resolveHostKey = "ResolveHost";
  static constexpr const char* resolveProtocolKey = "ResolveProtocol";
  static constexpr const char* disableProcessesKey = "DisableProcesses";

  static constexpr double defaultInterval = 1.0;
  static constexpr const char* defaultMenuBarString = "1,N_S_UL,N_S_DL";

  // ---- Kept preferences (read once, then from memory) ----

  // Seconds between refreshes: 0.5, 1 or 2 (default 1).
  static double interval();
  // A value other than 0.5, 1 or 2 is logged and stored as 1.
  static void setInterval(double seconds);
  // Widget text alignment: 0 left, 1 right, 2 centre (default 0).
  static std::int64_t textAlignment();
  // A value outside 0-2 is logged and stored as 0.
  static void setTextAlignment(std::int64_t alignment);
  static bool bitMode();
  static void setBitMode(bool on);
  static bool iconOnly();
  static void setIconOnly(bool on);
  // The menu-bar layout string; the default when absent or empty.
  static std::string menuBarString();
  // An empty layout stores the default.
  static void setMenuBarString(const std::string& layout);
  static bool boldFont();
  static void setBoldFont(bool on);
  static bool showIp();
  static void setShowIp(bool on);
  static bool autoStartServer();
  static void setAutoStartServer(bool on);
  static bool autoQuitServer();
  static void setAutoQuitServer(bool on);
  // The interface chosen by hand; absent means automatic detection.
  static std::optional<std::string> customAdapter();
  // Absent removes the key.
  static void setCustomAdapter(const std::optional<std::string>& identifier);
  static bool resolveHost();
  static void setResolveHost(bool on);
  static bool resolveProtocol();
  static void setResolveProtocol(bool on);
  static bool disableProcesses();
  static void setDisableProcesses(bool on);

  // ---- Never stored ----

  // The public address and its country code: absent until the first lookup
  // answered, then the value or "-". Replaced together.
  static std::optional<std::string> externalIp();
  static std::optional<std::string> countryCode();
  static void setExternalAddress(std::string ip, std::string countryCode);

  // ---- Read from the suite on every use ----

  static bool overlayOnStart();
  static void setOverlayOnStart(bool on);
  static bool wasStarted();
  static void setWasStarted(bool on);

  // Forgets every kept value and the public address, so the next read loads
  // from the suite again (tests, after pointing the suites elsewhere).
  static void resetCache();
};

}  // namespace Ostravo
