/*
 * Supplies the shared text constants, random identifiers and text helpers. The slicing helpers
 * share one path: characterBoundaries turns the text into a list of byte offsets, then characters
 * clamps a range of character positions against that list and copies the bytes between. The path,
 * float and character-code helpers do not use that list. The random generator and the break
 * iterator are kept per thread, so calls from different threads share neither and need no lock.
 */
#include "Baselith/Foundation/String.h"

#include <fmt/format.h>
#include <unicode/brkiter.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "platform/core/Locale.h"

namespace Baselith {

const std::string& String::empty() {
  static const std::string value;
  return value;
}

const std::string& String::placeholder() {
  static const std::string value = "-";
  return value;
}

const std::string& String::bullet() {
  static const std::string value = "\u2022";
  return value;
}

const std::string& String::newline() {
  static const std::string value = "\n";
  return value;
}

const std::string& String::twoSpaces() {
  static const std::string value = "  ";
  return value;
}

const std::string& String::fourSpaces() {
  static const std::string value = "    ";
  return value;
}

std::string String::newUUID() {
  // One generator per thread, seeded once from the kernel's random source:
  // opening the random device for every identifier is slow, and process rows
  // take one identifier each.
  thread_local std::mt19937_64 generator = [] {
    std::random_device device;
    // Eight draws feed the seed sequence; a single 32-bit draw would allow at most 2^32 different
    // identifier streams.
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  std::array<unsigned char, 16> bytes;
  for (size_t i = 0; i < bytes.size(); i += 8) {
    std::uint64_t word = generator();
    for (size_t j = 0; j < 8; ++j) bytes[i + j] = static_cast<unsigned char>(word >> (8 * j));
  }
  static const char hex[] = "0123456789ABCDEF";
  // The mask keeps the random low half of the byte and the OR fixes the high half: 0xB7 becomes
  // 0x47.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  // Only the top two bits are fixed, so 0xFF becomes 0xBF and the digit after the third hyphen is
  // 8, 9, A or B.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  std::string text;
  text.reserve(36);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += hex[bytes[i] >> 4];
    text += hex[bytes[i] & 0x0F];
  }
  return text;
}

std::string newUUID() { return String::newUUID(); }

namespace {

// Byte offsets of the character boundaries of a UTF-8 text, 0 and the size
// included.
std::vector<size_t> characterBoundaries(std::string_view text) {
  // The leading 0 is there even for an empty text, so size() - 1 is the character count in every
  // case.
  std::vector<size_t> boundaries{0};
  if (text.empty()) return boundaries;
  UErrorCode status = U_ZERO_ERROR;
  // The initializer runs on a thread's first non-empty call only, so status reports a creation
  // failure just that once; on later calls the null test below catches a missing iterator.
  thread_local std::unique_ptr<icu::BreakIterator> iterator(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (!iterator || U_FAILURE(status)) {
    utext_close(utext);
    // Without ICU's rules every byte counts as one character.
    for (size_t i = 1; i <= text.size(); ++i) boundaries.push_back(i);
    return boundaries;
  }
  // The iterator outlives this call while the text does not, so it has to be pointed at the new
  // text before each walk.
  iterator->setText(utext, status);
  // Over a UTF-8 UText the positions are byte offsets and need no conversion: "e", a two-byte
  // combining accent and "x" give 0, 3, 4, which is two characters.
  for (int32_t p = iterator->next(); p != icu::BreakIterator::DONE; p = iterator->next()) {
    boundaries.push_back(static_cast<size_t>(p));
  }
  utext_close(utext);
  // characters() reads the entry at the count as the end of the text, so the last entry must equal
  // the size.
  if (boundaries.back() != text.size()) boundaries.push_back(text.size());
  return boundaries;
}

// The characters [from, to) after clamping both into 0...count and to >= from.
std::string characters(std::string_view text, const std::vector<size_t>& boundaries, std::int64_t from,
                       std::int64_t to) {
  const auto count = static_cast<std::int64_t>(boundaries.size() - 1);
  // from is clamped first because it is the lower bound for to. With 5 characters, 7 to 9 becomes
  // 5 to 5, an empty text.
  from = std::clamp<std::int64_t>(from, 0, count);
  to = std::clamp<std::int64_t>(to, from, count);
  return std::string(text.substr(boundaries[from], boundaries[to] - boundaries[from]));
}

}  // namespace

std::string truncated(std::string_view text, std::int64_t n) {
  // A negative n is clamped to 0 and gives an empty text.
  return characters(text, characterBoundaries(text), 0, n);
}

std::string substring(std::string_view text, std::int64_t start, std::int64_t length) {
  // A negative start moves to 0 without shortening the length: start -2 with length 3 gives the
  // first three characters, whereas clampedSubstring from -2 to 1 gives one.
  const std::int64_t begin = std::max<std::int64_t>(start, 0);
  // The sum saturates instead of overflowing: with begin 3 and length INT64_MAX, the end becomes
  // INT64_MAX and is later clamped to the count.
  const std::int64_t end = length <= 0 ? begin : (begin > INT64_MAX - length ? INT64_MAX : begin + length);
  return characters(text, characterBoundaries(text), begin, end);
}

std::string clampedSubstring(std::string_view text, std::int64_t start, std::int64_t end) {
  return characters(text, characterBoundaries(text), start, end);
}

std::string droppingLastFive(std::string_view text) {
  auto boundaries = characterBoundaries(text);
  const auto count = static_cast<std::int64_t>(boundaries.size() - 1);
  // With 3 characters the end is -2, which clamps to 0 and gives an empty text.
  return characters(text, boundaries, 0, count - 5);
}

std::string lastPathComponent(std::string_view path) {
  // For "a/b//" the last non-slash is at 2, the trimmed path is "a/b" and the result is "b".
  // Finding none means the path is empty or all slashes.
  size_t end = path.find_last_not_of('/');
  if (end == std::string_view::npos) return path.empty() ? std::string() : std::string("/");
  std::string_view trimmed = path.substr(0, end + 1);
  size_t slash = trimmed.rfind('/');
  return std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

std::optional<double> floatValue(std::string_view text) {
  if (text.empty()) return std::nullopt;
  switch (text.front()) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case '\0':
      return std::nullopt;
    default:
      break;
  }
  // The value is rounded to float before widening, so "0.1" comes back as about 0.10000000149.
  const std::optional<float> value = platform::parseFloatInCLocale(text);
  if (!value) return std::nullopt;
  return static_cast<double>(*value);
}

std::uint64_t fourCharCode(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open("macintosh", &status), &ucnv_close);
  if (U_FAILURE(status)) return 0;
  // ICU substitutes characters it cannot convert by default; stopping turns them into an error, so
  // they give 0 rather than the code of a different text.
  ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  // Mac OS Roman has one byte per UTF-16 unit it can encode.
  std::string bytes(static_cast<size_t>(unicode.length()) + 1, '\0');
  const int32_t length = ucnv_fromUChars(converter.get(), bytes.data(), static_cast<int32_t>(bytes.size()),
                                         unicode.getBuffer(), unicode.length(), &status);
  if (U_FAILURE(status)) return 0;  // a character Mac OS Roman lacks (or malformed UTF-8)
  std::uint64_t code = 0;
  // "ABCD" gives 0x41424344. Past eight bytes the earliest are shifted out at the top and the last
  // eight remain.
  for (int32_t i = 0; i < length; ++i) code = (code << 8) | static_cast<unsigned char>(bytes[i]);
  return code;
}

bool isNilOrEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

}  // namespace Baselith
