#pragma once
// The vocabulary of the global hot keys: key codes, modifiers and the key
// tables every hot key carries.
//
// A key code numbers a key by its position on an ANSI keyboard (Key::a is 0,
// Key::s 1, ...), whatever the layout types there: stored hot keys keep these
// codes, and linuxKeyCode maps them to the Linux input key codes of the same
// positions when a hot key is grabbed. The command modifier is the Super
// (logo) key, option is Alt.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/hotkeys/ModifierFlags.h"

namespace Hostara {

struct Key {
  std::int64_t rawValue = 0;

  constexpr explicit Key(std::int64_t raw = 0) : rawValue(raw) {}
  friend constexpr bool operator==(Key, Key) = default;
  friend constexpr bool operator<(Key a, Key b) { return a.rawValue < b.rawValue; }

  // Letters.
  static const Key a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z;
  // Digits.
  static const Key zero, one, two, three, four, five, six, seven, eight, nine;
  // Modifier keys.
  static const Key capsLock, shift, function, control, option, command, rightCommand, rightOption, rightControl,
      rightShift;
  // Punctuation, space, tab and return.
  static const Key returnKey, backslash, grave, comma, equal, minus, period, quote, semicolon, slash, space, tab,
      leftBracket, rightBracket;
  // Navigation, editing and sound keys.
  static const Key pageUp, pageDown, home, end, upArrow, rightArrow, downArrow, leftArrow, escape, deleteKey,
      forwardDelete, help, mute, volumeUp, volumeDown;
  // Function keys.
  static const Key f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20;
};

struct KeyHash {
  size_t operator()(Key key) const noexcept { return std::hash<std::int64_t>()(key.rawValue); }
};
using KeyTable = std::unordered_map<Key, std::string, KeyHash>;

// The Linux input key code at the key's position (KEY_A = 30 for Key::a);
// absent for codes without one. Besides the named keys it knows the keypad,
// the ISO key beside the left shift and the Japanese keys. The help key
// sits where PC keyboards have Insert, and maps there.
std::optional<int> linuxKeyCode(std::int64_t keyCode);

// The bits of a hot key's modifier mask, the form stored hot keys keep.
inline constexpr std::int64_t cmdKey = 0x0100;
inline constexpr std::int64_t shiftKey = 0x0200;
inline constexpr std::int64_t alphaLock = 0x0400;
inline constexpr std::int64_t optionKey = 0x0800;
inline constexpr std::int64_t controlKey = 0x1000;

// Only control, option, shift and command travel between the two forms.
std::int64_t carbonFlags(platform::EventModifierFlags flags);
platform::EventModifierFlags fromCarbonFlags(std::int64_t carbonModifiers);
// "⌃⌥⇧⌘", each symbol only when its modifier is set, always in this order.
std::string description(platform::EventModifierFlags flags);

// The display symbols of keys without a printable character (35 entries)
// and the menu key equivalents of the space bar and the function keys (21).
const KeyTable& defaultKeyToCharacterMapping();
const KeyTable& defaultKeyToKeyEquivalentString();

}  // namespace Hostara

template <>
struct std::hash<Hostara::Key> {
  size_t operator()(Hostara::Key key) const noexcept { return Hostara::KeyHash()(key); }
};
