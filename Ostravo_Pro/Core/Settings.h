#pragma once
// The application's preferences and its named notifications.
//
// Every preference is declared once, below: its key in the standard defaults
// suite (platform::UserDefaults::standard()), the value it has when nothing
// usable is stored, the rule a stored value must meet, and the named
// notifications a change posts. A preference reads like a function and
// writes with set():
//
//   double seconds = Settings::interval();
//   Settings::interval.set(0.5);  // stores, keeps, then posts "IntervalChanged"
//
// - Reading: most preferences are read from the suite once, on first use
//   (also when several threads ask at once), and kept in memory for the whole
//   run, so the refresh tick and the widgets never touch the file; a value
//   another process stores meanwhile has no effect until the next start. A
//   few are read from the suite on every use. A stored value of another type,
//   or one the rule refuses, reads as the default with a log line.
// - Writing: set() stores the value in the suite and keeps it, then posts
//   the preference's named notifications on the default centre, in the order
//   declared, on the calling thread (the main thread). A value the rule
//   refuses stores the default instead, with a log line. No caller posts a
//   preference's notifications by hand, so none can forget them.
// - Whoever shows a preference observes its notification (see
//   NotificationRegistrations in Core/Observation.h) and removes the
//   observation when it goes.
//
// Reading may happen on any thread.

#include <array>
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

// The rule of a preference whose type admits values that cannot be right,
// with the words its log lines use.
template <class T>
struct SettingRule {
  // The values that can be right.
  bool (*allows)(const T& value);
  // A refused value that means "not set" (no control writes it): it reads
  // as the default without a log line. May be null.
  bool (*quiet)(const T& value) = nullptr;
  const char* name = "";      // "refresh interval"
  const char* unit = "";      // " s", written after a value
  const char* allowed = "";   // "0.5, 1 or 2 s"
  const char* fallback = "";  // "1 s", the default as the log lines say it
  // What a stored value must be ("a number"); null: the type's own words.
  const char* wrongType = nullptr;
};

// What every preference offers, whatever its type.
class SettingBase {
 public:
  enum class Reading {
    kept,      // read on first use, then kept in memory
    everyUse,  // read from the suite on every use
  };
  // Up to two named notifications, posted after a write in this order.
  using Posts = std::array<const char*, 2>;

  SettingBase(const char* key, Posts posts, Reading reading);
  SettingBase(const SettingBase&) = delete;
  SettingBase& operator=(const SettingBase&) = delete;

  // The key in the standard suite.
  const char* const key;
  const Posts posts;
  const Reading reading;

  // Forgets the kept value: the next read loads it from the suite again.
  virtual void forget() const = 0;

 protected:
  ~SettingBase() = default;
  // Posts the named notifications, in order.
  void postChange() const;
};

template <class T>
class Setting final : public SettingBase {
 public:
  Setting(const char* key, T fallback, Posts posts = {}, const SettingRule<T>* rule = nullptr,
          Reading reading = Reading::kept)
      : SettingBase(key, posts, reading), fallback(std::move(fallback)), rule(rule) {}

  // The value (see Reading).
  T operator()() const;
  // Stores and keeps the value (the default for one the rule refuses), then
  // posts the notifications.
  void set(const T& value) const;
  void forget() const override;

  // The value when nothing usable is stored.
  const T fallback;
  const SettingRule<T>* const rule;

 private:
  mutable std::optional<T> kept_;
};

extern template class Setting<bool>;
extern template class Setting<double>;
extern template class Setting<std::int64_t>;
extern template class Setting<std::string>;
extern template class Setting<std::optional<std::string>>;

namespace Settings {

// The rules, and the values they name (defined in Settings.cpp).
bool isAllowedInterval(const double& seconds);
bool isUnsetInterval(const double& seconds);
bool isAllowedAlignment(const std::int64_t& alignment);
bool isNonEmpty(const std::string& text);
bool isEmpty(const std::string& text);
inline const SettingRule<double> intervalRule{.allows = isAllowedInterval,
                                              .quiet = isUnsetInterval,
                                              .name = "refresh interval",
                                              .unit = " s",
                                              .allowed = "0.5, 1 or 2 s",
                                              .fallback = "1 s",
                                              .wrongType = "a number"};
inline const SettingRule<std::int64_t> alignmentRule{.allows = isAllowedAlignment,
                                                     .name = "text alignment",
                                                     .allowed = "0, 1 or 2",
                                                     .fallback = "left (0)",
                                                     .wrongType = "a whole number"};
// An empty layout means the default, when read and when written.
inline const SettingRule<std::string> layoutRule{.allows = isNonEmpty, .quiet = isEmpty};

using Reading = SettingBase::Reading;
using Names = NotificationNames;

// ---- The preferences ----

// Seconds between refreshes: 0.5, 1 or 2 (a stored whole number counts as
// seconds; a stored 0 means "not set").
inline const Setting<double> interval{"com.kelvane.Ostravo.Interval", 1.0, {Names::intervalChanged}, &intervalRule};
// Widget text alignment: 0 left, 1 right, 2 centre.
inline const Setting<std::int64_t> textAlignment{
    "com.kelvane.Ostravo.TextAlignment", 0, {Names::refresh, Names::menuBarLayoutChange}, &alignmentRule};
// Rates in bits instead of bytes per second. (The controller gives the
// network controller the new unit on "Refresh", before "MenuBarLayoutChange".)
inline const Setting<bool> bitMode{"com.kelvane.Ostravo.BitMode", false, {Names::refresh, Names::menuBarLayoutChange}};
// The status item shows only an icon.
inline const Setting<bool> iconOnly{"com.kelvane.Ostravo.IconOnly", false, {Names::modeChanged}};
// The widget row's layout string (MenuBar/MenuBarController.h); the editors
// post "MenuBarLayoutChange" themselves.
inline const Setting<std::string> menuBarString{
    "com.kelvane.Ostravo.MenuBarString", "1,N_S_UL,N_S_DL", {}, &layoutRule};
// Widget texts in the bold system font.
inline const Setting<bool> boldFont{"OstravoBoldFontKey", false, {Names::refresh}};
// The status menu shows the public address.
inline const Setting<bool> showIp{"OstravoShowIp", false};
// The helper application is started when the application has launched, and
// told to quit when it quits.
inline const Setting<bool> autoStartServer{"AutoStartServer", false};
inline const Setting<bool> autoQuitServer{"AutoQuitServer", false};
// The interface chosen by hand; absent means automatic detection (and
// removes the key).
inline const Setting<std::optional<std::string>> customAdapter{"CustomAdapter", std::nullopt};
// The connections page resolves host and service names.
inline const Setting<bool> resolveHost{"ResolveHost", false};
inline const Setting<bool> resolveProtocol{"ResolveProtocol", false};
// No per-process information (no process sampling). The controller switches
// process sampling on "DidChangeProcessSettings".
inline const Setting<bool> disableProcesses{"DisableProcesses", false, {Names::didChangeProcessSettings}};
// Read on every use: the overlay opens at start; the first-start dialog was shown.
inline const Setting<bool> overlayOnStart{
    "com.kelvane.Ostravo.OverlayOnStartKey", false, {}, nullptr, Reading::everyUse};
inline const Setting<bool> wasStarted{"OstravoWasStarted", false, {}, nullptr, Reading::everyUse};

// ---- Never stored ----

// The public address and its country code: absent until the first lookup
// answered, then the value or "-". Replaced together.
std::optional<std::string> externalIp();
std::optional<std::string> countryCode();
void setExternalAddress(std::string ip, std::string countryCode);

// Forgets every kept value and the public address, so the next read loads
// from the suite again (tests, after pointing the suites elsewhere).
void resetCache();

}  // namespace Settings
}  // namespace Ostravo
