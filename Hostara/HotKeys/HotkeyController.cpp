/*
 * Sits between the process-wide registry and the application. Registering hands the registry
 * callbacks that lead back into keyDown and keyUp, and these look up the application's handlers by
 * hot key. The set of registered hot keys is separate from the handler maps, so unregistering a
 * hot key leaves its handlers in place for a later registration.
 */
#include "Hostara/HotKeys/HotkeyController.h"

namespace Hostara {

bool HotkeyController::registerHotkey(const Hotkey& hotkey) {
  if (registeredShortcuts.count(hotkey)) return true;
  auto self = shared_from_this();
  // The answer callback holds the controller weakly: a refusal that arrives after the controller
  // is gone is dropped.
  std::weak_ptr<HotkeyController> weak = self;
  auto outcome = CarbonHotkeyController::registerHotkey(
      hotkey, [self](const Hotkey& key) { self->keyDown(key); }, [self](const Hotkey& key) { self->keyUp(key); },
      [weak, hotkey](bool accepted) {
        if (accepted) return;
        if (auto controller = weak.lock()) controller->registeredShortcuts.erase(hotkey);
      });
  if (outcome == HotkeyRegistration::refused) return false;
  registeredShortcuts.insert(hotkey);
  return true;
}

void HotkeyController::unregister(const Hotkey& hotkey) {
  CarbonHotkeyController::unregister(hotkey);
  registeredShortcuts.erase(hotkey);
}

void HotkeyController::unregisterAll() {
  CarbonHotkeyController::unregisterAll();
  registeredShortcuts.clear();
}

void HotkeyController::unregisterAllAndClearHandlers() {
  CarbonHotkeyController::unregisterAll();
  keyDownHandlers.clear();
  keyUpHandlers.clear();
}

void HotkeyController::keyDown(const Hotkey& hotkey) {
  if (delegate_) delegate_->hotkeyPressed(hotkey);
  auto it = keyDownHandlers.find(hotkey);
  if (it == keyDownHandlers.end()) return;
  auto handlers = it->second;  // changes the handlers make apply from the next event on
  for (auto& handler : handlers)
    if (handler) handler();
}

// Unlike keyDown, this does not tell the delegate; only the attached handlers run.
void HotkeyController::keyUp(const Hotkey& hotkey) {
  auto it = keyUpHandlers.find(hotkey);
  if (it == keyUpHandlers.end()) return;
  auto handlers = it->second;
  for (auto& handler : handlers)
    if (handler) handler();
}

}  // namespace Hostara
