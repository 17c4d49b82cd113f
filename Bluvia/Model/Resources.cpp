/*
 * Fetches localized texts and lower-cases text, using ICU only for non-ASCII input.
 */
#include "Bluvia/Model/Resources.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace Bluvia {

std::string localized(std::string_view key) { return bundle().localizedString(key); }

std::string lowercased(std::string_view text) {
  bool ascii = true;
  // Unsigned, because a plain char may be negative and would then pass as ASCII.
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  std::string out;
  if (ascii) {
    out.reserve(text.size());
    for (char c : text) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
  }
  // The root locale keeps results independent of user language; Turkish rules would lower "I"
  // differently.
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

}  // namespace Bluvia
