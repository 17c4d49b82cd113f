#include "Baselith/Foundation/DataHelpers.h"

#include <openssl/evp.h>

#include <bit>
#include <cmath>

#include "platform/core/Log.h"

namespace Baselith {

namespace {
// The first `count` bytes as a little-endian number, missing bytes as zero.
std::uint32_t littleEndian(DataView data, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count && i < data.size(); ++i) value |= std::uint32_t{data[i]} << (8 * i);
  return value;
}
}  // namespace

std::string md5(DataView data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  static const unsigned char nothing = 0;
  const void* bytes = data.empty() ? &nothing : data.data();
  if (EVP_Digest(bytes, data.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16) {
    // Only a libcrypto without MD5 (a FIPS-only configuration) gets here.
    platform::fatal("Baselith/digest", "MD5 is not available from libcrypto");
  }
  static const char hex[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (unsigned int i = 0; i < length; ++i) {
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 0x0f];
  }
  return text;
}

std::string base64URLString(DataView data) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string text;
  text.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    std::uint32_t group = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
    text += alphabet[(group >> 18) & 63];
    text += alphabet[(group >> 12) & 63];
    text += alphabet[(group >> 6) & 63];
    text += alphabet[group & 63];
  }
  std::size_t rest = data.size() - i;
  if (rest > 0) {
    std::uint32_t group = std::uint32_t{data[i]} << 16;
    if (rest == 2) group |= std::uint32_t{data[i + 1]} << 8;
    text += alphabet[(group >> 18) & 63];
    text += alphabet[(group >> 12) & 63];
    if (rest == 2) text += alphabet[(group >> 6) & 63];
  }
  return text;
}

std::uint8_t loadUInt8(DataView data) { return static_cast<std::uint8_t>(littleEndian(data, 1)); }
std::uint16_t loadUInt16(DataView data) { return static_cast<std::uint16_t>(littleEndian(data, 2)); }
std::uint32_t loadUInt32(DataView data) { return littleEndian(data, 4); }

float bigEndianFloat(DataView data) {
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < 4; ++i) bits = (bits << 8) | (i < data.size() ? data[i] : 0);
  return std::bit_cast<float>(bits);
}

std::uint32_t toUInt32(double value) {
  // The comparisons are false for not-a-number.
  if (!(value >= 0.0 && value <= 4294967295.0)) return 0;
  return static_cast<std::uint32_t>(value);
}

}  // namespace Baselith
