#include "platform/core/Utf8.h"

namespace platform {

namespace {

// Length of the well-formed sequence at text[i], or 0.
size_t sequenceLength(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
  auto continuation = [&](size_t k, unsigned lo = 0x80, unsigned hi = 0xbf) {
    return i + k < text.size() && byte(k) >= lo && byte(k) <= hi;
  };
  unsigned char first = byte(0);
  if (first < 0x80) return 1;
  if (first >= 0xc2 && first <= 0xdf) return continuation(1) ? 2 : 0;
  if (first >= 0xe0 && first <= 0xef) {
    unsigned lo = first == 0xe0 ? 0xa0 : 0x80;  // no overlong forms
    unsigned hi = first == 0xed ? 0x9f : 0xbf;  // no surrogates
    return continuation(1, lo, hi) && continuation(2) ? 3 : 0;
  }
  if (first >= 0xf0 && first <= 0xf4) {
    unsigned lo = first == 0xf0 ? 0x90 : 0x80;  // no overlong forms
    unsigned hi = first == 0xf4 ? 0x8f : 0xbf;  // nothing above U+10FFFF
    return continuation(1, lo, hi) && continuation(2) && continuation(3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    size_t length = sequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string toValidUtf8(std::string_view bytes, bool* wasValid) {
  std::string out;
  out.reserve(bytes.size());
  bool valid = true;
  for (size_t i = 0; i < bytes.size();) {
    size_t length = sequenceLength(bytes, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      valid = false;
      ++i;
      continue;
    }
    out.append(bytes.substr(i, length));
    i += length;
  }
  if (wasValid) *wasValid = valid;
  return out;
}

}  // namespace platform
