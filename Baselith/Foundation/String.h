#pragma once
// Shared text constants and small text helpers. Texts are UTF-8. Lengths,
// counts and offsets count user-perceived characters (extended grapheme
// clusters): a letter followed by a combining accent is one character.
// Offsets outside the text are clamped into it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Baselith {

// The library's text constants. Each is made once, on first use, from any
// thread, and never changes.
struct String {
  static const std::string& empty();
  // "-": shown wherever a value is missing.
  static const std::string& placeholder();
  static const std::string& bullet();  // U+2022
  static const std::string& newline();
  static const std::string& twoSpaces();
  static const std::string& fourSpaces();

  // A new random UUID in canonical upper-case form (8-4-4-4-12 hex digits).
  static std::string newUUID();
};

std::string newUUID();

// The first n characters, or the whole text when it is not longer than n.
std::string truncated(std::string_view text, std::int64_t n);
// The `length` characters from offset `start`.
std::string substring(std::string_view text, std::int64_t start, std::int64_t length);
// The characters from max(start, 0) up to, not including, min(end, length).
std::string clampedSubstring(std::string_view text, std::int64_t start, std::int64_t end);
// The text without its last five characters (empty when it has fewer).
std::string droppingLastFive(std::string_view text);
// The part after the last slash, trailing slashes ignored ("/" stays "/").
std::string lastPathComponent(std::string_view path);
// The whole text parsed as a 32-bit float in the POSIX locale, widened; absent
// for an empty text, a leading blank or control character, or anything left over.
std::optional<double> floatValue(std::string_view text);
// The text's Mac OS Roman bytes shifted into a 64-bit number, first byte
// highest; 0 when a character has no Mac OS Roman byte.
std::uint64_t fourCharCode(std::string_view text);

template <class T>
bool hasValue(const std::optional<T>& value) {
  return value.has_value();
}
bool isNilOrEmpty(const std::optional<std::string>& text);

}  // namespace Baselith
