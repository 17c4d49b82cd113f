/*
 * Turns byte views into digests, text and numbers without keeping state between calls. One
 * little-endian reader serves both the fixed-width loads and the MD5 block words, so a change to
 * its byte order or its zero filling alters both. Views are only read, and results are returned by
 * value.
 */
#include "Baselith/Foundation/DataHelpers.h"

#include <bit>
#include <cmath>

namespace Baselith {

namespace {
// The first `count` bytes as a little-endian number, missing bytes as zero.
std::uint32_t littleEndian(DataView data, std::size_t count) {
  // The count must stay at 4 or below, because a shift by 32 or more is undefined for this type.
  // Bytes 0x34 0x12 give 0x1234.
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count && i < data.size(); ++i) value |= std::uint32_t{data[i]} << (8 * i);
  return value;
}
}  // namespace

std::string md5(DataView data) {
  // RFC 1321, written here so that the program does not load a whole crypto
  // library for one digest. Not for security: identifiers and cache keys.
  static constexpr std::uint32_t kSine[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
      0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
      0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
      0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
      0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
      0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
      0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
  static constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
  std::uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

  // Mixes one 64-byte block into the shared state, so blocks must be passed in message order.
  auto compress = [&state](const unsigned char* block) {
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i) m[i] = littleEndian(DataView(block + 4 * i, 4), 4);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
      std::uint32_t f;
      int g;
      switch (i / 16) {
        case 0:
          f = (b & c) | (~b & d);
          g = i;
          break;
        case 1:
          f = (d & b) | (~d & c);
          // The multipliers 5, 3 and 7 are odd, so each round of 16 steps still uses every message
          // word exactly once, in a different order.
          g = (5 * i + 1) % 16;
          break;
        case 2:
          f = b ^ c ^ d;
          g = (3 * i + 5) % 16;
          break;
        default:
          f = c ^ (b | ~d);
          g = (7 * i) % 16;
          break;
      }
      std::uint32_t rotated = std::rotl(a + f + kSine[i] + m[g], kShift[i / 16][i % 4]);
      // The order of these moves matters: each variable is copied before it is overwritten, and b
      // changes last because c needs its old value.
      a = d;
      d = c;
      c = b;
      b += rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
  };

  std::size_t whole = data.size() / 64 * 64;
  for (std::size_t at = 0; at < whole; at += 64) compress(data.data() + at);
  // The rest, a 1 bit, zeros up to 56 bytes of a block, the length in bits.
  unsigned char tail[128] = {};
  std::size_t rest = data.size() - whole;
  for (std::size_t i = 0; i < rest; ++i) tail[i] = data[whole + i];
  tail[rest] = 0x80;
  // The 0x80 byte and the 8 length bytes must fit after the rest: 55 + 1 + 8 fills one block
  // exactly, while a rest of 56 needs a second. An input that is empty or a multiple of 64 still
  // gets one block of padding.
  std::size_t tailLength = rest < 56 ? 64 : 128;
  std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
  for (int i = 0; i < 8; ++i) tail[tailLength - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
  for (std::size_t at = 0; at < tailLength; at += 64) compress(tail + at);

  static const char hex[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (std::uint32_t word : state) {
    for (int i = 0; i < 4; ++i) {
      // Words are written lowest byte first, so 0x67452301 would print as 01234567.
      auto byte = static_cast<unsigned char>(word >> (8 * i));
      text += hex[byte >> 4];
      text += hex[byte & 0x0f];
    }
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
  // One leftover byte gives two characters and two give three, the unused low bits being zero. A
  // single 0xFF becomes "_w".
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
  // The shift happens for missing bytes too, which keeps the present ones in the high places: 0x3F
  // 0x80 alone gives 0x3F800000, which is 1.0.
  for (std::size_t i = 0; i < 4; ++i) bits = (bits << 8) | (i < data.size() ? data[i] : 0);
  return std::bit_cast<float>(bits);
}

std::uint32_t toUInt32(double value) {
  // The comparisons are false for not-a-number.
  if (!(value >= 0.0 && value <= 4294967295.0)) return 0;
  // The range check must come first, since converting an out-of-range double is undefined. 3.9
  // gives 3, but 4294967295.5 has already given 0.
  return static_cast<std::uint32_t>(value);
}

}  // namespace Baselith
