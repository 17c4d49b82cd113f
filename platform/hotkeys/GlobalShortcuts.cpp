/*
 * Chooses the shortcut service that fits the desktop session and keeps it for the process. The
 * choice is made under the lock on the first request, so two threads cannot each open one. A
 * failed choice is kept too, as an object that refuses everything, and is not tried again until
 * the slot is reset to null.
 */
#include "platform/hotkeys/GlobalShortcuts.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/hotkeys/PortalShortcuts.h"
#include "platform/hotkeys/X11Shortcuts.h"

namespace platform::hotkeys {

namespace {

std::mutex& guard() {
  static std::mutex m;
  return m;
}
std::shared_ptr<GlobalShortcuts>& current() {
  static std::shared_ptr<GlobalShortcuts> shortcuts;
  return shortcuts;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::shared_ptr<GlobalShortcuts> desktopShortcuts() {
  // Either sign is enough. Wayland is tested first because such a session often sets DISPLAY as
  // well, for X11 programs; without a portal the code does not fall back to X11.
  bool wayland = environment("XDG_SESSION_TYPE") == "wayland" || !environment("WAYLAND_DISPLAY").empty();
  if (wayland) {
    auto portal = PortalShortcuts::connect();
    if (portal) {
      logInfo("hotkeys", "Global shortcuts through the desktop portal");
      return portal;
    }
    return std::make_shared<UnavailableShortcuts>(
        "the desktop offers no GlobalShortcuts portal, and Wayland lets no program grab keys itself");
  }
  if (!environment("DISPLAY").empty()) {
    std::string why;
    if (auto x11 = X11Shortcuts::connect(environment("DISPLAY"), &why)) return x11;
    return std::make_shared<UnavailableShortcuts>(why);
  }
  return std::make_shared<UnavailableShortcuts>("there is no display");
}

}  // namespace

std::shared_ptr<GlobalShortcuts> globalShortcuts() {
  std::lock_guard lock(guard());
  if (!current()) current() = desktopShortcuts();
  return current();
}

void setGlobalShortcuts(std::shared_ptr<GlobalShortcuts> shortcuts) {
  std::lock_guard lock(guard());
  current() = std::move(shortcuts);
}

UnavailableShortcuts::UnavailableShortcuts(std::string why) : why_(std::move(why)) {
  logWarning("hotkeys", "Global shortcuts are unavailable: {}", why_);
}

Registration UnavailableShortcuts::add(const KeyCombination&, const std::string&, Handler, Handler, Settled) {
  // Id 0 marks a refusal at once; the Settled call-back is not used.
  return {0, Outcome::refused};
}

}  // namespace platform::hotkeys
