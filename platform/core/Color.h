#pragma once
// A colour as plain data: sRGB components, or the name of a system colour
// that is resolved for the current appearance when it is drawn (platform/ui).
// A named colour's alpha multiplies the alpha it resolves to, unless it was
// made with withAlphaReplaced: then it is the resolved colour's alpha.

#include <cstdint>
#include <string>

namespace platform {

struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  std::string systemName;  // non-empty: a named system colour
  // For a named colour: `alpha` replaces the resolved alpha instead of
  // multiplying it. Always false for a colour of components.
  bool replacesAlpha = false;

  static Color rgba(double r, double g, double b, double a = 1) { return Color{r, g, b, a, {}}; }
  // Components 0-255, each divided by 255.0.
  static Color rgb255(std::uint8_t r, std::uint8_t g, std::uint8_t b, double a = 1) {
    return Color{r / 255.0, g / 255.0, b / 255.0, a, {}};
  }
  static Color system(std::string name) { return Color{0, 0, 0, 1, std::move(name)}; }
  bool isSystem() const { return !systemName.empty(); }

  // The same colour with another alpha (for a named colour: the factor its
  // resolved alpha is multiplied with).
  Color withAlpha(double a) const {
    Color c = *this;
    c.alpha = a;
    c.replacesAlpha = false;
    return c;
  }
  // The same colour with exactly that alpha: a named colour resolves to its
  // components with this alpha, whatever alpha the appearance gives it
  // ("quaternary label colour with alpha 0.4" is 40 % opaque, not 4 %).
  Color withAlphaReplaced(double a) const {
    Color c = *this;
    c.alpha = a;
    c.replacesAlpha = isSystem();
    return c;
  }

  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace platform
