/*
 * Keeps the live hot-key registrations in one process-wide map and links them to the desktop's
 * shortcut service. Registering hands the desktop closures that hold only an id; a press or
 * release travels through deliver to handleHotKeyEvent, which looks the id up and runs the stored
 * callback. Removing the map entry is therefore enough to silence a registration, even if an event
 * for it still arrives. The map has no lock, so calls and events must stay on one thread.
 */
#include "Hostara/HotKeys/CarbonHotkeyController.h"

#include <vector>

#include "platform/hotkeys/GlobalShortcuts.h"

namespace Hostara {

namespace {

namespace hk = platform::hotkeys;

struct Registry {
  std::map<std::int64_t, std::shared_ptr<CarbonHotkeyController::HotKey>> hotKeysById;
  // Only ever grows, so an id is not reused and a late event cannot reach a newer registration.
  std::int64_t lastHotKeyId = 0;
};

Registry& registry() {
  static Registry shared;
  return shared;
}

// Command becomes Super and option becomes Alt; bits other than these four are dropped.
unsigned platformModifiers(std::int64_t carbon) {
  unsigned modifiers = 0;
  if (carbon & controlKey) modifiers |= hk::control;
  if (carbon & optionKey) modifiers |= hk::alt;
  if (carbon & shiftKey) modifiers |= hk::shift;
  if (carbon & cmdKey) modifiers |= hk::super;
  return modifiers;
}

bool fitsUInt32(std::int64_t value) { return value >= 0 && value <= 0xffffffffll; }

void deliver(std::int64_t id, HotKeyEvent::Kind kind) {
  // The narrowing loses nothing, because registerHotkey refuses ids that do not fit 32 bits.
  HotKeyEvent event{CarbonHotkeyController::signature, static_cast<std::uint32_t>(id), kind};
  CarbonHotkeyController::handleHotKeyEvent(&event);
}

}  // namespace

HotkeyRegistration CarbonHotkeyController::registerHotkey(const Hotkey& hotkey, Callback onKeyDown, Callback onKeyUp,
                                                          Settled settled) {
  auto& reg = registry();
  std::int64_t id = ++reg.lastHotKeyId;
  auto code = linuxKeyCode(hotkey.carbonKeyCode());
  if (!code || !fitsUInt32(hotkey.carbonKeyCode()) || !fitsUInt32(hotkey.carbonModifiers()) || !fitsUInt32(id)) {
    return HotkeyRegistration::refused;
  }
  auto record = std::make_shared<HotKey>(HotKey{hotkey, id, 0, std::move(onKeyDown), std::move(onKeyUp)});
  auto shortcuts = hk::globalShortcuts();
  // A hot key without an identifier is named by its description, whose text can depend on the
  // current keyboard layout.
  std::string name = hotkey.id().value_or(hotkey.description());
  auto outcome = shortcuts->add(
      {*code, platformModifiers(hotkey.carbonModifiers())}, name, [id] { deliver(id, HotKeyEvent::Kind::pressed); },
      [id] { deliver(id, HotKeyEvent::Kind::released); },
      [id, settled = std::move(settled)](bool accepted) {
        // The desktop already dropped a refused registration.
        if (!accepted) registry().hotKeysById.erase(id);
        // Runs after the erase, so the callback finds a refused registration already gone from the
        // registry.
        if (settled) settled(accepted);
      });
  // The record has not entered the map yet, so a refusal leaves nothing to undo.
  if (outcome.outcome == hk::Outcome::refused) return HotkeyRegistration::refused;
  record->registration = outcome.id;
  // Pending registrations are stored too, which lets unregister find them before the desktop has
  // answered.
  reg.hotKeysById[id] = std::move(record);
  return outcome.outcome == hk::Outcome::pending ? HotkeyRegistration::pending : HotkeyRegistration::registered;
}

void CarbonHotkeyController::unregister(const Hotkey& hotkey) {
  if (registry().hotKeysById.empty()) return;  // nothing to tell the desktop (nor to connect to it for)
  // The loop erases from the registry, so it runs over a copy; erasing from the map being iterated
  // would invalidate the iterator in use.
  auto snapshot = registry().hotKeysById;
  auto shortcuts = hk::globalShortcuts();
  for (auto& [id, record] : snapshot) {
    // Equality includes the identifier, so the same keys registered under another identifier stay
    // registered.
    if (!(record->shortcut == hotkey)) continue;
    shortcuts->remove(record->registration);
    registry().hotKeysById.erase(id);
  }
}

void CarbonHotkeyController::unregisterAll() {
  if (registry().hotKeysById.empty()) return;
  // A copy is walked for the same reason as in unregister. The id counter is not reset.
  auto snapshot = registry().hotKeysById;
  auto shortcuts = hk::globalShortcuts();
  for (auto& [id, record] : snapshot) {
    shortcuts->remove(record->registration);
    registry().hotKeysById.erase(id);
  }
}

int CarbonHotkeyController::handleHotKeyEvent(const HotKeyEvent* event) {
  if (!event) return eventNotHandledErr;
  if (event->signature != signature) return eventNotHandledErr;
  auto& byId = registry().hotKeysById;
  auto it = byId.find(event->id);
  if (it == byId.end()) return eventNotHandledErr;
  std::shared_ptr<HotKey> record = it->second;  // alive until the callback returns
  // The callback gets a copy of the shortcut, separate from the record.
  Hotkey shortcut = record->shortcut;
  switch (event->kind) {
    case HotKeyEvent::Kind::pressed:
      // An absent callback still counts as handled: noErr is returned either way.
      if (record->onKeyDown) record->onKeyDown(shortcut);
      return noErr;
    case HotKeyEvent::Kind::released:
      if (record->onKeyUp) record->onKeyUp(shortcut);
      return noErr;
    default:
      return eventNotHandledErr;
  }
}

std::int64_t CarbonHotkeyController::lastHotKeyId() { return registry().lastHotKeyId; }
// Registrations still waiting for the desktop's answer are included.
size_t CarbonHotkeyController::registrationCount() { return registry().hotKeysById.size(); }

}  // namespace Hostara
