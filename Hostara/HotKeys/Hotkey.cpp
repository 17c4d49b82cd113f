/*
 * Builds hot-key values, turns them into text and compares them. Both constructors reduce the
 * modifiers to one mask form and point at the same default key tables. Text comes from those
 * tables first and from the current keyboard layout otherwise, so it may change between calls,
 * whereas equality and hash use only the stored fields. Those two must be changed together: equal
 * hot keys have to hash alike.
 */
#include "Hostara/HotKeys/Hotkey.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Baselith/Foundation/String.h"
#include "platform/hotkeys/KeyboardLayout.h"

namespace Hostara {

namespace {

std::shared_ptr<const KeyTable> sharedCharacters() {
  // The deleter does nothing because the table is not owned here. Sharing one pointer lets
  // equality and hash recognize the defaults without reading them.
  static const auto table = std::shared_ptr<const KeyTable>(&defaultKeyToCharacterMapping(), [](const KeyTable*) {});
  return table;
}
std::shared_ptr<const KeyTable> sharedEquivalents() {
  static const auto table = std::shared_ptr<const KeyTable>(&defaultKeyToKeyEquivalentString(), [](const KeyTable*) {});
  return table;
}

// Order-independent: the entries' hashes summed.
size_t tableHash(const KeyTable& table) {
  // Overflow simply wraps, so equal tables still get equal sums.
  size_t sum = 0;
  for (const auto& [key, text] : table)
    sum += std::hash<std::int64_t>()(key.rawValue) * 31 + std::hash<std::string>()(text);
  return sum;
}

// Unlike the sum above, this depends on order. With a 64-bit size_t, combine(1, 0) is 1 ^
// (0x9e3779b97f4a7c15 + 64 + 0) = 0x9e3779b97f4a7c54.
size_t combine(size_t seed, size_t value) { return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2)); }

std::string upperCased(const std::string& text) {
  std::string out;
  // The root locale keeps the result independent of the user's language: "i" becomes "I" under
  // Turkish settings too. The text can grow, as "ß" becomes "SS".
  icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

}  // namespace

Hotkey::Hotkey(std::optional<std::string> id, Key key, platform::EventModifierFlags modifiers)
    : id_(std::move(id)),
      carbonKeyCode_(key.rawValue),
      carbonModifiers_(carbonFlags(modifiers)),
      characters_(sharedCharacters()),
      equivalents_(sharedEquivalents()) {}

Hotkey::Hotkey(std::int64_t carbonKeyCode, std::int64_t carbonModifiers)
    : carbonKeyCode_(carbonKeyCode),
      carbonModifiers_(carbonFlags(fromCarbonFlags(carbonModifiers))),
      characters_(sharedCharacters()),
      equivalents_(sharedEquivalents()) {}

std::optional<std::string> Hotkey::keyCharacter() const {
  // The table wins over the layout, so keys it lists read the same in every layout.
  if (auto it = characters_->find(Key(carbonKeyCode_)); it != characters_->end()) return it->second;
  // Key codes are 16-bit; others name no key.
  if (carbonKeyCode_ < 0 || carbonKeyCode_ > 0xffff) return std::nullopt;
  auto code = linuxKeyCode(carbonKeyCode_);
  auto layout = platform::hotkeys::KeyboardLayout::current();
  if (!code || !layout) return std::nullopt;
  return layout->character(*code);
}

std::string Hotkey::description() const {
  auto text = keyCharacter();
  // The qualified name is needed, since the member description hides the free function that writes
  // the modifiers.
  return Hostara::description(modifiers()) + (text ? upperCased(*text) : std::string("\uFFFD"));
}

std::string Hotkey::keyEquivalent() const {
  std::string text = keyCharacter().value_or("");
  // Byte length alone cannot tell: "é" is one character in two bytes. The text cut to one
  // character is compared with the whole instead; empty text is returned as it is.
  bool severalCharacters = Baselith::truncated(text, 1).size() < text.size();
  if (!severalCharacters) return text;
  auto it = equivalents_->find(Key(carbonKeyCode_));
  return it == equivalents_->end() ? std::string() : it->second;
}

size_t Hotkey::hash() const {
  // The tables are almost always the shared defaults: their hash is worked out once.
  static const size_t defaults =
      combine(tableHash(defaultKeyToCharacterMapping()), tableHash(defaultKeyToKeyEquivalentString()));
  // Only the pointers are compared. Equal tables stored elsewhere take the slower branch and reach
  // the same value, so the shortcut does not affect the result.
  size_t tables =
      characters_.get() == &defaultKeyToCharacterMapping() && equivalents_.get() == &defaultKeyToKeyEquivalentString()
          ? defaults
          : combine(tableHash(*characters_), tableHash(*equivalents_));
  // A present identifier is mixed with 1 first, which sets it apart from an absent one.
  size_t seed = id_ ? combine(1, std::hash<std::string>()(*id_)) : 0;
  seed = combine(seed, std::hash<std::int64_t>()(carbonKeyCode_));
  seed = combine(seed, std::hash<std::int64_t>()(carbonModifiers_));
  return combine(seed, tables);
}

bool operator==(const Hotkey& a, const Hotkey& b) {
  if (a.id_ != b.id_ || a.carbonKeyCode_ != b.carbonKeyCode_ || a.carbonModifiers_ != b.carbonModifiers_) return false;
  // Identical pointers settle the usual case; contents are compared only for separate tables.
  bool sameCharacters = a.characters_ == b.characters_ || *a.characters_ == *b.characters_;
  bool sameEquivalents = a.equivalents_ == b.equivalents_ || *a.equivalents_ == *b.equivalents_;
  return sameCharacters && sameEquivalents;
}

}  // namespace Hostara
