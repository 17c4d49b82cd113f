/*
 * Supplies the palette in two ways. The fixed colours are function-local statics, built at first
 * use and handed out by reference, while the others choose between a dark and a light value
 * through byAppearance on each call. That choice follows the drawing appearance current at the
 * moment of the call, not that of a particular view.
 */
#include "Vistel/Look/Colors.h"

#include "platform/ui/Appearance.h"

namespace Vistel {
namespace {
using platform::Color;
Color byAppearance(Color dark, Color light) { return isCurrentDark() ? dark : light; }
}  // namespace

bool isCurrentDark() { return platform::isDarkAppearanceName(platform::currentDrawingAppearance()); }

const Color& Colors::accentTeal() {
  static const Color c = Color::rgb255(62, 189, 177);
  return c;
}
const Color& Colors::accentBlue() {
  static const Color c = Color::rgb255(0, 182, 208);
  return c;
}
const Color& Colors::plum() {
  static const Color c = Color::rgb255(110, 55, 110);
  return c;
}
const Color& Colors::rosePink() {
  static const Color c = Color::rgb255(252, 110, 134);
  return c;
}
const Color& Colors::raspberry() {
  static const Color c = Color::rgb255(202, 74, 125);
  return c;
}
const Color& Colors::peach() {
  static const Color c = Color::rgb255(252, 157, 128);
  return c;
}

// Returned by value: a caller that stores the result keeps the old shade after a change of
// appearance and must read it again.
Color Colors::onStateBackground() { return byAppearance(Color::rgb255(51, 81, 115), Color::rgb255(210, 231, 255)); }
Color Colors::tileBackground() { return byAppearance(Color::rgb255(52, 54, 57), Color::rgb255(247, 247, 248)); }
Color Colors::tileHoverBackground() { return byAppearance(Color::rgb255(68, 70, 73), Color::rgb255(231, 231, 232)); }
Color Colors::cardBackground() { return byAppearance(Color::rgb255(66, 56, 53), Color::rgb255(247, 247, 248)); }
Color Colors::adaptiveBlue() { return byAppearance(Color::rgb255(56, 118, 213), Color::rgb255(48, 99, 182)); }
Color Colors::selectionBackground() { return byAppearance(Color::rgb255(51, 81, 115), Color::rgb255(210, 231, 255)); }

// The list holds copies, so changing it leaves the shared colours untouched.
std::vector<Color> Colors::defaultColorPair() { return {accentTeal(), accentBlue()}; }

}  // namespace Vistel
