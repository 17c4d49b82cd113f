/*
 * Converts Bluetooth UUIDs between text, 16 stored bytes and short numeric values. Bytes are kept
 * in the order they are written, most significant first. Short forms replace only the first four
 * bytes and leave the rest as a default-constructed Uuid has them, which is also how shortValue
 * recognises them again.
 */
#include "platform/bluetooth/Uuid.h"

#include "platform/core/Log.h"

namespace platform::bluetooth {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The caller's buffer must hold half as many bytes as text has characters. On a bad digit, the
// bytes before it have already been written.
bool parseHex(std::string_view text, std::uint8_t* out) {
  if (text.size() % 2 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = hexDigit(text[i]), low = hexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out[i / 2] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return true;
}

std::string hex(const std::uint8_t* bytes, size_t count, bool upper) {
  static const char* upperDigits = "0123456789ABCDEF";
  static const char* lowerDigits = "0123456789abcdef";
  const char* digits = upper ? upperDigits : lowerDigits;
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0xF];
  }
  return out;
}

std::string formatted(const std::array<std::uint8_t, 16>& b, bool upper) {
  return hex(b.data(), 4, upper) + "-" + hex(b.data() + 4, 2, upper) + "-" + hex(b.data() + 6, 2, upper) + "-" +
         hex(b.data() + 8, 2, upper) + "-" + hex(b.data() + 10, 6, upper);
}

}  // namespace

std::optional<Uuid> Uuid::parse(std::string_view text) {
  Uuid uuid;
  if (text.size() == 4 || text.size() == 8) {
    std::uint8_t value[4] = {0, 0, 0, 0};
    // Four digits fill the low two bytes, so "180F" becomes 00 00 18 0F, the same as "0000180F".
    if (!parseHex(text, value + (text.size() == 4 ? 2 : 0))) return std::nullopt;
    for (int i = 0; i < 4; ++i) uuid.bytes_[i] = value[i];
    return uuid;
  }
  if (text.size() != 36) return std::nullopt;
  if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return std::nullopt;
  std::string digits;
  for (char c : text) {
    if (c != '-') digits += c;
  }
  // A dash outside the four checked positions leaves fewer than 32 digits and is rejected here,
  // before parsing.
  if (digits.size() != 32 || !parseHex(digits, uuid.bytes_.data())) return std::nullopt;
  return uuid;
}

// For text that must be valid: the dereference relies on fatal not returning. Use parse where
// failure is possible.
Uuid Uuid::fromString(std::string_view text) {
  auto uuid = parse(text);
  if (!uuid) platform::fatal("bluetooth", "Not a Bluetooth UUID: " + std::string(text));
  return *uuid;
}

Uuid Uuid::fromShort(std::uint32_t value) {
  Uuid uuid;
  uuid.bytes_[0] = static_cast<std::uint8_t>(value >> 24);
  uuid.bytes_[1] = static_cast<std::uint8_t>(value >> 16);
  uuid.bytes_[2] = static_cast<std::uint8_t>(value >> 8);
  uuid.bytes_[3] = static_cast<std::uint8_t>(value);
  return uuid;
}

std::optional<std::uint32_t> Uuid::shortValue() const {
  Uuid base;
  for (int i = 4; i < 16; ++i) {
    if (bytes_[i] != base.bytes_[i]) return std::nullopt;
  }
  return (std::uint32_t{bytes_[0]} << 24) | (std::uint32_t{bytes_[1]} << 16) | (std::uint32_t{bytes_[2]} << 8) |
         bytes_[3];
}

std::string Uuid::uuidString() const {
  if (auto value = shortValue()) {
    // 0x180F prints as "180F", while 0x12345678 needs all eight digits.
    if (*value <= 0xFFFF) return hex(bytes_.data() + 2, 2, true);
    return hex(bytes_.data(), 4, true);
  }
  return formatted(bytes_, true);
}

// Unlike uuidString, never shortens, and uses lower case.
std::string Uuid::canonicalString() const { return formatted(bytes_, false); }

}  // namespace platform::bluetooth
