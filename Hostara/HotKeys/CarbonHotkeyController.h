#pragma once
// The process-wide registry of global hot keys: registers a Hotkey with the
// desktop (platform/hotkeys/GlobalShortcuts.h) and turns its presses and
// releases back into calls of the registration's callbacks.
//
// Every registration gets the next id (from 1; a refused registration uses
// its id up too) and the signature "HKQV". Key codes without a Linux key,
// and codes, masks or ids outside 0 ... 4294967295, are refused. A refusal
// is visible: registerHotkey says whether the desktop accepted the hot key,
// refused it (another program holds the combination, or the desktop has no
// global shortcuts) or will answer later (the Wayland portal); a pending
// registration that is then refused is dropped and its settled callback
// told. The same hot key may be registered
// several times; unregister removes every registration of it (the desktop
// lets a combination go when its last registration goes).
//
// Events arrive on the main thread; the registry is used from the main
// thread only. A record stays alive until its callback returns, so a
// callback may register and unregister hot keys, its own included.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "Hostara/HotKeys/Hotkey.h"

namespace Hostara {

enum class HotkeyRegistration { registered, refused, pending };

// What the desktop reports for a registration.
struct HotKeyEvent {
  enum class Kind { pressed = 5, released = 6, other = 0 };
  std::uint32_t signature = 0;
  std::uint32_t id = 0;
  Kind kind = Kind::other;
};

class CarbonHotkeyController {
 public:
  using Callback = std::function<void(const Hotkey&)>;
  using Settled = std::function<void(bool accepted)>;

  static constexpr std::uint32_t signature = 0x484b5156;  // "HKQV"
  static constexpr int noErr = 0;
  static constexpr int eventNotHandledErr = -9874;

  // ("register" is a word of C++ itself.)
  static HotkeyRegistration registerHotkey(const Hotkey& hotkey, Callback onKeyDown, Callback onKeyUp,
                                           Settled settled = {});
  static void unregister(const Hotkey& hotkey);
  static void unregisterAll();
  // The entry of the desktop's events: noErr when a callback ran,
  // eventNotHandledErr for events that are not this registry's.
  static int handleHotKeyEvent(const HotKeyEvent* event);

  // The id the last registration got (0 before the first).
  static std::int64_t lastHotKeyId();
  // The live registrations (tests).
  static size_t registrationCount();

  struct HotKey {
    Hotkey shortcut;
    std::int64_t carbonHotKeyId = 0;
    std::uint64_t registration = 0;  // the desktop's id of it
    Callback onKeyDown;
    Callback onKeyUp;
  };
};

}  // namespace Hostara
