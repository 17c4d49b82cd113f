#pragma once
// One global keyboard shortcut: a key code, a modifier mask (Key.h: cmdKey,
// shiftKey, optionKey and controlKey only) and an optional identifier, with
// the two key tables that turn it into text.
//
// A value: copied on assignment, compared by value. Two hot keys are equal
// when identifiers (absent or equal), key codes, modifier masks and both
// tables are equal; the hash agrees, so hot keys with the same keys but
// different identifiers are different shortcuts. The tables are set at
// construction (the defaults of Key.h) and shared between copies, which
// keeps hashing a set of hot keys cheap.
//
// Texts: keyCharacter is the table's symbol, else what the key types in the
// current keyboard layout (platform/hotkeys/KeyboardLayout.h, read afresh on
// every call); description is the modifier symbols and the key's text in
// upper case ("⇧⌘A"), U+FFFD for a key without text; keyEquivalent is the
// key's text as it is, or, when that text is two or more characters, the
// key-equivalent table's entry (empty when it has none).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Hostara/HotKeys/Key.h"

namespace Hostara {

class Hotkey {
 public:
  Hotkey(std::optional<std::string> id, Key key, platform::EventModifierFlags modifiers);
  // Without identifier; only the four modifier bits of the mask are kept.
  Hotkey(std::int64_t carbonKeyCode, std::int64_t carbonModifiers);

  const std::optional<std::string>& id() const { return id_; }
  std::int64_t carbonKeyCode() const { return carbonKeyCode_; }
  std::int64_t carbonModifiers() const { return carbonModifiers_; }
  const KeyTable& keyToCharacterMapping() const { return *characters_; }
  const KeyTable& keyToKeyEquivalentString() const { return *equivalents_; }

  std::optional<Key> key() const { return Key(carbonKeyCode_); }
  platform::EventModifierFlags modifiers() const { return fromCarbonFlags(carbonModifiers_); }
  std::optional<std::string> keyCharacter() const;
  std::string description() const;
  std::string keyEquivalent() const;

  size_t hash() const;
  friend bool operator==(const Hotkey& a, const Hotkey& b);

 private:
  std::optional<std::string> id_;
  std::int64_t carbonKeyCode_ = 0;
  std::int64_t carbonModifiers_ = 0;
  std::shared_ptr<const KeyTable> characters_;
  std::shared_ptr<const KeyTable> equivalents_;
};

}  // namespace Hostara

template <>
struct std::hash<Hostara::Hotkey> {
  size_t operator()(const Hostara::Hotkey& hotkey) const noexcept { return hotkey.hash(); }
};
