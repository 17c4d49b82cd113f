#pragma once
// A colour as plain data: sRGB components, or the name of a system colour
// that is resolved for the current appearance when it is drawn.

#include <string>

namespace platform {

struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  std::string systemName;  // non-empty: a named system colour

  static Color rgba(double r, double g, double b, double a = 1) { return Color{r, g, b, a, {}}; }
  static Color system(std::string name) { return Color{0, 0, 0, 1, std::move(name)}; }
  bool isSystem() const { return !systemName.empty(); }

  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace platform
