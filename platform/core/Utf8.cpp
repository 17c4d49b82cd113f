/*
 * Checks and repairs UTF-8 byte strings. One helper measures the well-formed sequence at a
 * position; validation, repair and display filtering all walk the text with it, stepping by the
 * length it gives. The search for a cut-off tail works backwards from the end instead and repeats
 * the same byte ranges, so a change to the accepted ranges has to be made in both places.
 */
#include "platform/core/Utf8.h"

namespace platform {

namespace {

// Length of the well-formed sequence at text[i], or 0.
size_t sequenceLength(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
  auto continuation = [&](size_t k, unsigned lo = 0x80, unsigned hi = 0xbf) {
    // The bound is tested before the byte is read, so a sequence cut off by the end of the text
    // counts as malformed.
    return i + k < text.size() && byte(k) >= lo && byte(k) <= hi;
  };
  unsigned char first = byte(0);
  if (first < 0x80) return 1;
  // 0xc0 and 0xc1 could only start overlong forms of ASCII, so they fall through to 0.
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
      // Only one byte is skipped, so the next one gets its own chance to start a sequence: E2 82
      // 41 becomes two U+FFFD and then "A".
      ++i;
      continue;
    }
    out.append(bytes.substr(i, length));
    i += length;
  }
  if (wasValid) *wasValid = valid;
  return out;
}

std::string toDisplayableText(std::string_view bytes) {
  std::string valid = toValidUtf8(bytes);
  std::string out;
  out.reserve(valid.size());
  for (size_t i = 0; i < valid.size();) {
    size_t length = sequenceLength(valid, i);
    // A four-byte sequence is not decoded: c stays the lead byte, 0xf0 to 0xf4, which matches no
    // hidden range, so those characters are kept.
    char32_t c = static_cast<unsigned char>(valid[i]);
    if (length == 2) {
      c = ((c & 0x1f) << 6) | (static_cast<unsigned char>(valid[i + 1]) & 0x3f);
    } else if (length == 3) {
      c = ((c & 0x0f) << 12) | ((static_cast<unsigned char>(valid[i + 1]) & 0x3f) << 6) |
          (static_cast<unsigned char>(valid[i + 2]) & 0x3f);
    }
    const bool hidden = c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
                        c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
    if (!hidden) out.append(valid, i, length);
    i += length;
  }
  return out;
}

size_t incompleteUtf8Tail(std::string_view bytes) {
  // Three bytes back is enough, as a sequence has at most four and a complete one is not held
  // back. For a text ending in E2 82, k = 1 meets a continuation byte, k = 2 finds a lead of
  // length 3, and the result is 2.
  for (size_t k = 1; k <= 3 && k <= bytes.size(); ++k) {
    size_t p = bytes.size() - k;
    auto lead = static_cast<unsigned char>(bytes[p]);
    if (lead >= 0x80 && lead <= 0xbf) continue;  // a continuation byte: look further back
    size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                    : lead >= 0xe0 && lead <= 0xef ? 3
                    : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                   : 0;
    // Either the sequence is complete, or the byte is ASCII or cannot lead one (length 0).
    if (length <= k) return 0;
    // The bytes present must be a valid start of that sequence.
    for (size_t j = 1; j < k; ++j) {
      auto b = static_cast<unsigned char>(bytes[p + j]);
      unsigned lo = 0x80, hi = 0xbf;
      if (j == 1) {
        if (lead == 0xe0) lo = 0xa0;
        if (lead == 0xed) hi = 0x9f;
        if (lead == 0xf0) lo = 0x90;
        if (lead == 0xf4) hi = 0x8f;
      }
      if (b < lo || b > hi) return 0;
    }
    return k;
  }
  return 0;
}

}  // namespace platform
