/*
 * Builds text attributes, measures text and turns a country code into a flag. The attribute
 * overloads differ in which values they take and in what order; all end in one local helper, and
 * what a caller leaves out becomes the regular system font, the label colour or centred alignment.
 * Measuring is passed on to the platform's text measurer.
 */
#include "Hostara/Text/TextUtilities.h"

#include "Baselith/Foundation/String.h"

namespace Hostara {
namespace {

using platform::Color;
using platform::Font;

// Looked up on the first call and then shared; callers get a reference that stays valid until the
// program ends.
const Color& labelColor() {
  static const Color c = Color::system("labelColor");
  return c;
}

TextUtilities::Attributes make(Font font, Color color, TextUtilities::Alignment alignment) {
  return {std::move(font), std::move(color), platform::ParagraphStyle{alignment}};
}

Font systemFont(double size, bool bold) { return bold ? Font::boldSystem(size) : Font::system(size); }

// Appends one code point as UTF-8. The lead byte tells the length, and each further byte carries
// six bits. The value is not checked, so the caller must pass a valid code point.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Regional indicators take this branch: 0x1F1E9 becomes the bytes F0 9F 87 A9.
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

TextUtilities::Attributes TextUtilities::attributes(double size) {
  return make(systemFont(size, false), labelColor(), Alignment::Center);
}
TextUtilities::Attributes TextUtilities::attributes(bool bold, Alignment alignment, double size) {
  return make(systemFont(size, bold), labelColor(), alignment);
}
TextUtilities::Attributes TextUtilities::attributes(Alignment alignment, double size) {
  return make(systemFont(size, false), labelColor(), alignment);
}
TextUtilities::Attributes TextUtilities::attributes(Alignment alignment, const Color& color, bool bold, double size) {
  return make(systemFont(size, bold), color, alignment);
}
TextUtilities::Attributes TextUtilities::attributes(const Color& color, double size) {
  return make(systemFont(size, false), color, Alignment::Center);
}
TextUtilities::Attributes TextUtilities::attributes(const Color& color, Alignment alignment, double size) {
  return make(systemFont(size, false), color, alignment);
}
TextUtilities::Attributes TextUtilities::attributes(const Font& font, const Color& color, Alignment alignment) {
  return make(font, color, alignment);
}
TextUtilities::Attributes TextUtilities::attributes(const Font& font, Alignment alignment, const Color& color) {
  return make(font, color, alignment);
}

platform::Size TextUtilities::textSize(const std::optional<std::string>& text, const Font& font,
                                       platform::Size bounding) {
  if (!text) return {0, 0};
  // Only the width limits the layout. The bounding height is not passed on, so the result may be
  // taller than the box.
  return platform::textMeasurer().boundingSize(*text, font, bounding.width);
}

double TextUtilities::textHeight(const std::optional<std::string>& text, const Font& font) {
  if (!text) return 0;
  return platform::textMeasurer().boundingSize(*text, font, 0).height;
}

std::string TextUtilities::flag(const std::string& countryCode) {
  auto isAsciiLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // The size counts bytes, so a single two-byte character passes that test and is turned down by
  // the letter checks.
  if (countryCode.size() != 2 || !isAsciiLetter(countryCode[0]) || !isAsciiLetter(countryCode[1])) {
    return Baselith::String::placeholder();
  }
  std::string out = Baselith::String::empty();
  for (char c : countryCode) {
    char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    // The offset maps 'A' (0x41) to 0x1F1E6, the first regional indicator. For "de", 'd' is raised
    // to 'D' (0x44) and gives 0x1F1E9, and 'e' gives 0x1F1EA.
    appendUtf8(out, static_cast<char32_t>(upper) + 0x1F1A5);
  }
  return out;
}

}  // namespace Hostara
