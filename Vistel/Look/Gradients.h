#pragma once
// Named colour gradients and the colour themes of gradient views.

#include <optional>
#include <vector>

#include "platform/core/Color.h"

namespace Vistel {

struct ColorGradient {
  std::vector<platform::Color> mColors;
  platform::Color start;
  platform::Color end;

  ColorGradient(platform::Color start, platform::Color end);
  // Two or more colours: first and last; one: both that colour; none: the
  // default teal-to-blue pair.
  explicit ColorGradient(std::vector<platform::Color> colors);

  // [start with the start alpha, end with the end alpha].
  std::vector<platform::Color> colorsWithAlpha(double startAlpha, double endAlpha) const;
  // A translucent version for area fills.
  std::vector<platform::Color> fadedColors() const;

  friend bool operator==(const ColorGradient&, const ColorGradient&) = default;
};

class Gradients {
 public:
  static const ColorGradient& redSalmon();
  static const ColorGradient& pinkRed();
  static const ColorGradient& redToGreen();
  static const ColorGradient& tealBlue();
  static const ColorGradient& violetPink();
  static const ColorGradient& pinkViolet();
  static const ColorGradient& orangeYellow();
  static const ColorGradient& pinkRedOrange();
  static const ColorGradient& yellowPinkPlum();
  static const ColorGradient& cardOne();
  static const ColorGradient& cardTwo();
  static const ColorGradient& cardThree();
  static const ColorGradient& cardFull();
  static const ColorGradient& pastelPinkLavender();
  static const ColorGradient& pastelRainbow();
  static const ColorGradient& pastelPinkLavenderTwo();
  static const ColorGradient& systemRainbow();
  static const ColorGradient& orangeRaspberry();
  static const ColorGradient& warmSunset();
  static const ColorGradient& oceanBlue();
  static const ColorGradient& purplePink();
  static const ColorGradient& dustyRose();
  static const ColorGradient& systemGreenFade();
  static const ColorGradient& systemRedFade();
  static const ColorGradient& systemBlueFade();
  static const ColorGradient& systemYellowFade();
  static const ColorGradient& systemTealFade();
  static const ColorGradient& systemPinkFade();
  static const ColorGradient& systemOrangeFade();
  static const ColorGradient& cardDefault();
};

// Colour themes of a gradient view, with their raw values 0 to 4.
enum class ColorTheme { custom = 0, cardOne = 1, cardTwo = 2, cardThree = 3, cardFull = 4 };
std::optional<ColorTheme> colorThemeFromRawValue(int raw);
const ColorGradient& gradientOf(ColorTheme theme);

// Hover styles of the simple tile view.
enum class HoverDisplayMode { rectangle = 0, shift = 1, shadow = 2 };

}  // namespace Vistel
