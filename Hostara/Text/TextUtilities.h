#pragma once
// Text attributes (font, colour, paragraph alignment), text measurement and
// the flag of a country code.

#include <optional>
#include <string>

#include "platform/core/Color.h"
#include "platform/ui/Font.h"

namespace Hostara {

class TextUtilities {
 public:
  using Alignment = platform::TextAlignment;
  using Attributes = platform::TextAttributes;

  // The system font of the size (bold where asked), the label colour unless
  // one is given, centred unless an alignment is given.
  static Attributes attributes(double size);
  static Attributes attributes(bool bold, Alignment alignment, double size);
  static Attributes attributes(Alignment alignment, double size);
  static Attributes attributes(Alignment alignment, const platform::Color& color, bool bold, double size);
  static Attributes attributes(const platform::Color& color, double size);
  static Attributes attributes(const platform::Color& color, Alignment alignment, double size);
  static Attributes attributes(const platform::Font& font, const platform::Color& color, Alignment alignment);
  static Attributes attributes(const platform::Font& font, Alignment alignment, const platform::Color& color);

  // Size of the text laid out within the bounding size (width 0: no limit);
  // zero for an absent text.
  static platform::Size textSize(const std::optional<std::string>& text, const platform::Font& font,
                                 platform::Size bounding);
  static double textHeight(const std::optional<std::string>& text, const platform::Font& font);

  // The flag of a two-letter country code: two regional-indicator symbols.
  // The code comes from a web service, so anything but two ASCII letters
  // gives the placeholder "-"; lower-case letters count as capitals.
  static std::string flag(const std::string& countryCode);
};

}  // namespace Hostara
