#include "Ostravo_Pro/Core/Settings.h"

#include <mutex>

#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

namespace Ostravo {
namespace {

constexpr const char* kCategory = "Settings";

struct State {
  std::mutex mutex;
  std::optional<double> interval;
  std::optional<std::int64_t> textAlignment;
  std::optional<bool> bitMode, iconOnly, boldFont, showIp, autoStartServer, autoQuitServer, resolveHost,
      resolveProtocol, disableProcesses;
  std::optional<std::string> menuBarString;
  std::optional<std::optional<std::string>> customAdapter;
  std::optional<std::string> externalIp, countryCode;
};

State& state() {
  static State instance;
  return instance;
}

std::shared_ptr<platform::UserDefaults> defaults() { return platform::UserDefaults::standard(); }

bool isAllowedInterval(double seconds) { return seconds == 0.5 || seconds == 1.0 || seconds == 2.0; }
bool isAllowedAlignment(std::int64_t alignment) { return alignment >= 0 && alignment <= 2; }

// Loads the slot on first use (under the state's lock), then returns it.
template <typename T, typename Load>
T cached(std::optional<T>& slot, Load load) {
  std::lock_guard lock(state().mutex);
  if (!slot) slot = load();
  return *slot;
}

template <typename T>
void store(std::optional<T>& slot, T value) {
  std::lock_guard lock(state().mutex);
  slot = std::move(value);
}

// A switch: a stored boolean, or an integer (non-zero is on), as the
// defaults store's readers have always taken it; anything else is off.
bool readBool(const char* key) {
  auto value = defaults()->object(key);
  if (!value) return false;
  if (auto b = value->get<bool>()) return *b;
  if (auto i = value->get<std::int64_t>()) return *i != 0;
  if (value->get<std::uint64_t>()) return true;  // above the signed range: not 0
  platform::logWarning(kCategory, "The stored value of \"{}\" is not a switch; using off", key);
  return false;
}

std::optional<std::string> readString(const char* key) {
  auto value = defaults()->object(key);
  if (!value) return std::nullopt;
  if (auto s = value->get<std::string>()) return *s;
  platform::logWarning(kCategory, "The stored value of \"{}\" is not a text; ignoring it", key);
  return std::nullopt;
}

double readInterval() {
  auto value = defaults()->object(Settings::intervalKey);
  if (!value) return Settings::defaultInterval;
  std::optional<double> seconds;
  if (auto d = value->get<double>()) seconds = *d;
  if (auto i = value->get<std::int64_t>()) seconds = static_cast<double>(*i);
  if (auto u = value->get<std::uint64_t>()) seconds = static_cast<double>(*u);
  if (!seconds) {
    platform::logWarning(kCategory, "The stored refresh interval is not a number; using {} s",
                         Settings::defaultInterval);
    return Settings::defaultInterval;
  }
  if (*seconds == 0.0) return Settings::defaultInterval;  // never set by a control
  if (!isAllowedInterval(*seconds)) {
    platform::logWarning(kCategory, "The stored refresh interval {} s is not 0.5, 1 or 2 s; using {} s", *seconds,
                         Settings::defaultInterval);
    return Settings::defaultInterval;
  }
  return *seconds;
}

std::int64_t readTextAlignment() {
  auto value = defaults()->object(Settings::textAlignmentKey);
  if (!value) return 0;
  if (auto big = value->get<std::uint64_t>()) {
    platform::logWarning(kCategory, "The stored text alignment {} is not 0, 1 or 2; using left (0)", *big);
    return 0;
  }
  auto alignment = value->get<std::int64_t>();
  if (!alignment) {
    platform::logWarning(kCategory, "The stored text alignment is not a whole number; using left (0)");
    return 0;
  }
  if (!isAllowedAlignment(*alignment)) {
    platform::logWarning(kCategory, "The stored text alignment {} is not 0, 1 or 2; using left (0)", *alignment);
    return 0;
  }
  return *alignment;
}

std::string readMenuBarString() {
  auto layout = readString(Settings::menuBarStringKey);
  if (!layout || layout->empty()) return Settings::defaultMenuBarString;
  return *layout;
}

void writeBool(const char* key, std::optional<bool>& slot, bool on) {
  defaults()->set(key, on);
  store(slot, on);
}

}  // namespace

double Settings::interval() { return cached(state().interval, readInterval); }

void Settings::setInterval(double seconds) {
  if (!isAllowedInterval(seconds)) {
    platform::logWarning(kCategory, "Refresh interval {} s is not 0.5, 1 or 2 s; storing {} s", seconds,
                         defaultInterval);
    seconds = defaultInterval;
  }
  defaults()->set(intervalKey, seconds);
  store(state().interval, seconds);
}

std::int64_t Settings::textAlignment() { return cached(state().textAlignment, readTextAlignment); }

void Settings::setTextAlignment(std::int64_t alignment) {
  if (!isAllowedAlignment(alignment)) {
    platform::logWarning(kCategory, "Text alignment {} is not 0, 1 or 2; storing left (0)", alignment);
    alignment = 0;
  }
  defaults()->set(textAlignmentKey, alignment);
  store(state().textAlignment, alignment);
}

bool Settings::bitMode() {
  return cached(state().bitMode, [] { return readBool(bitModeKey); });
}
void Settings::setBitMode(bool on) { writeBool(bitModeKey, state().bitMode, on); }

bool Settings::iconOnly() {
  return cached(state().iconOnly, [] { return readBool(iconOnlyKey); });
}
void Settings::setIconOnly(bool on) { writeBool(iconOnlyKey, state().iconOnly, on); }

std::string Settings::menuBarString() { return cached(state().menuBarString, readMenuBarString); }

void Settings::setMenuBarString(const std::string& layout) {
  std::string value = layout.empty() ? std::string(defaultMenuBarString) : layout;
  defaults()->set(menuBarStringKey, value);
  store(state().menuBarString, std::move(value));
}

bool Settings::boldFont() {
  return cached(state().boldFont, [] { return readBool(boldFontKey); });
}
void Settings::setBoldFont(bool on) { writeBool(boldFontKey, state().boldFont, on); }

bool Settings::showIp() {
  return cached(state().showIp, [] { return readBool(showIpKey); });
}
void Settings::setShowIp(bool on) { writeBool(showIpKey, state().showIp, on); }

bool Settings::autoStartServer() {
  return cached(state().autoStartServer, [] { return readBool(autoStartServerKey); });
}
void Settings::setAutoStartServer(bool on) { writeBool(autoStartServerKey, state().autoStartServer, on); }

bool Settings::autoQuitServer() {
  return cached(state().autoQuitServer, [] { return readBool(autoQuitServerKey); });
}
void Settings::setAutoQuitServer(bool on) { writeBool(autoQuitServerKey, state().autoQuitServer, on); }

std::optional<std::string> Settings::customAdapter() {
  return cached(state().customAdapter, [] { return readString(customAdapterKey); });
}

void Settings::setCustomAdapter(const std::optional<std::string>& identifier) {
  if (identifier) {
    defaults()->set(customAdapterKey, *identifier);
  } else {
    defaults()->remove(customAdapterKey);
  }
  store(state().customAdapter, identifier);
}

bool Settings::resolveHost() {
  return cached(state().resolveHost, [] { return readBool(resolveHostKey); });
}
void Settings::setResolveHost(bool on) { writeBool(resolveHostKey, state().resolveHost, on); }

bool Settings::resolveProtocol() {
  return cached(state().resolveProtocol, [] { return readBool(resolveProtocolKey); });
}
void Settings::setResolveProtocol(bool on) { writeBool(resolveProtocolKey, state().resolveProtocol, on); }

bool Settings::disableProcesses() {
  return cached(state().disableProcesses, [] { return readBool(disableProcessesKey); });
}
void Settings::setDisableProcesses(bool on) { writeBool(disableProcessesKey, state().disableProcesses, on); }

std::optional<std::string> Settings::externalIp() {
  std::lock_guard lock(state().mutex);
  return state().externalIp;
}

std::optional<std::string> Settings::countryCode() {
  std::lock_guard lock(state().mutex);
  return state().countryCode;
}

void Settings::setExternalAddress(std::string ip, std::string countryCode) {
  std::lock_guard lock(state().mutex);
  state().externalIp = std::move(ip);
  state().countryCode = std::move(countryCode);
}

bool Settings::overlayOnStart() { return readBool(overlayOnStartKey); }
void Settings::setOverlayOnStart(bool on) { defaults()->set(overlayOnStartKey, on); }

bool Settings::wasStarted() { return readBool(wasStartedKey); }
void Settings::setWasStarted(bool on) { defaults()->set(wasStartedKey, on); }

void Settings::resetCache() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.interval.reset();
  s.textAlignment.reset();
  s.bitMode.reset();
  s.iconOnly.reset();
  s.boldFont.reset();
  s.showIp.reset();
  s.autoStartServer.reset();
  s.autoQuitServer.reset();
  s.resolveHost.reset();
  s.resolveProtocol.reset();
  s.disableProcesses.reset();
  s.menuBarString.reset();
  s.customAdapter.reset();
  s.externalIp.reset();
  s.countryCode.reset();
}

}  // namespace Ostravo
