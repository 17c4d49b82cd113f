/*
 * Turns lists of colours into gradients and maps a theme to one of them. Two macros generate the
 * named accessors: each builds its gradient in a function-local static on the first call and
 * returns that same object afterwards. The vector constructor takes the outer colours of a list as
 * start and end, and the two alpha methods derive new lists without changing the gradient.
 * gradientOf goes through the accessors, so a theme and its named gradient are one object.
 */
#include "Vistel/Look/Gradients.h"

#include "Vistel/Look/Colors.h"

namespace Vistel {
namespace {

using platform::Color;

// The casts keep only the low eight bits, so components must lie in 0 to 255; 256 would become 0.
Color c(int r, int g, int b) {
  return Color::rgb255(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
}
Color sys(const char* name) { return Color::system(name); }
// One system colour twice, first at alpha 0.22 and then as it is, so start is the faint end.
ColorGradient fade(const char* name) { return ColorGradient(std::vector<Color>{sys(name).withAlpha(0.22), sys(name)}); }

}  // namespace

// mColors is declared before start and end in the struct and is therefore initialised first. It
// copies s and e while they still hold their colours; only then are they moved from.
ColorGradient::ColorGradient(Color s, Color e) : mColors{s, e}, start(std::move(s)), end(std::move(e)) {}

ColorGradient::ColorGradient(std::vector<Color> colors) : mColors(std::move(colors)) {
  // front() and back() below need at least one element, so an empty list is filled before they
  // run.
  if (mColors.empty()) {
    mColors = {Colors::accentTeal(), Colors::accentBlue()};
  }
  start = mColors.front();
  end = mColors.back();
}

// Only the two outer colours are used; colours between them are dropped.
std::vector<Color> ColorGradient::colorsWithAlpha(double startAlpha, double endAlpha) const {
  return {start.withAlpha(startAlpha), end.withAlpha(endAlpha)};
}

// Two colours get the fixed alphas 0.75 and 0.2. Any other count starts at 0.9 and falls by 0.7 /
// n per colour: five colours give 0.9, 0.76, 0.62, 0.48 and 0.34, and a single colour gives just
// 0.9.
std::vector<Color> ColorGradient::fadedColors() const {
  if (mColors.size() == 2) return {start.withAlpha(0.75), end.withAlpha(0.2)};
  std::vector<Color> out;
  const double n = static_cast<double>(mColors.size());
  for (std::size_t i = 0; i < mColors.size(); ++i) out.push_back(mColors[i].withAlpha(0.9 - double(i) * (0.7 / n)));
  return out;
}

// The variadic parameter lets a colour list with its commas pass as one argument. Naming the
// vector type selects the vector constructor for pairs too. The language makes the static's
// initialisation happen once, even when threads race for the first call.
#define VISTEL_GRADIENT(name, ...)                                 \
  const ColorGradient& Gradients::name() {                         \
    static const ColorGradient g{std::vector<Color>{__VA_ARGS__}}; \
    return g;                                                      \
  }

VISTEL_GRADIENT(redSalmon, c(220, 28, 19), c(240, 116, 112))
VISTEL_GRADIENT(pinkRed, c(251, 93, 117), c(249, 36, 61))
VISTEL_GRADIENT(redToGreen, c(204, 50, 50), c(219, 123, 43), c(231, 180, 22), c(153, 193, 64), c(45, 201, 55))
VISTEL_GRADIENT(tealBlue, Colors::accentTeal(), Colors::accentBlue())
VISTEL_GRADIENT(violetPink, c(107, 55, 255), c(246, 64, 157))
VISTEL_GRADIENT(pinkViolet, c(246, 64, 157), c(107, 55, 255))
VISTEL_GRADIENT(orangeYellow, c(249, 86, 23), c(253, 209, 42))
VISTEL_GRADIENT(pinkRedOrange, c(217, 87, 169), c(233, 69, 63), c(243, 143, 67))
VISTEL_GRADIENT(yellowPinkPlum, c(251, 220, 132), c(242, 85, 151), c(169, 61, 118))
VISTEL_GRADIENT(cardOne, c(110, 55, 110), c(202, 74, 125))
VISTEL_GRADIENT(cardTwo, c(203, 74, 125), c(252, 110, 135))
VISTEL_GRADIENT(cardThree, c(253, 112, 135), c(253, 158, 129))
VISTEL_GRADIENT(cardFull, c(110, 55, 110), c(203, 74, 125), c(253, 158, 129))
VISTEL_GRADIENT(pastelPinkLavender, c(255, 154, 162), c(255, 183, 178), c(255, 218, 193), c(226, 240, 203),
                c(181, 234, 215), c(199, 206, 234))
VISTEL_GRADIENT(pastelRainbow, c(255, 179, 186), c(255, 223, 186), c(255, 255, 186), c(186, 255, 201), c(186, 225, 255))
VISTEL_GRADIENT(pastelPinkLavenderTwo, c(255, 154, 162), c(255, 183, 178), c(255, 218, 193), c(226, 240, 203),
                c(181, 234, 215), c(199, 206, 234))
VISTEL_GRADIENT(systemRainbow, sys("systemRedColor"), sys("systemOrangeColor"), sys("systemYellowColor"),
                sys("systemGreenColor"), sys("systemTealColor"), sys("systemBlueColor"))
VISTEL_GRADIENT(orangeRaspberry, c(255, 138, 0), c(229, 46, 113))
VISTEL_GRADIENT(warmSunset, c(217, 87, 169), c(233, 69, 63), c(243, 143, 67))
VISTEL_GRADIENT(oceanBlue, c(3, 125, 175), c(78, 176, 204))
VISTEL_GRADIENT(purplePink, c(165, 29, 212), c(205, 79, 169), c(208, 93, 153))
VISTEL_GRADIENT(dustyRose, c(212, 146, 146), c(212, 134, 174), c(208, 94, 147))
VISTEL_GRADIENT(cardDefault, c(217, 87, 169), c(233, 69, 63), c(243, 143, 67))

#undef VISTEL_GRADIENT

#define VISTEL_FADE(name, colour)                \
  const ColorGradient& Gradients::name() {       \
    static const ColorGradient g = fade(colour); \
    return g;                                    \
  }

VISTEL_FADE(systemGreenFade, "systemGreenColor")
VISTEL_FADE(systemRedFade, "systemRedColor")
VISTEL_FADE(systemBlueFade, "systemBlueColor")
VISTEL_FADE(systemYellowFade, "systemYellowColor")
VISTEL_FADE(systemTealFade, "systemTealColor")
VISTEL_FADE(systemPinkFade, "systemPinkColor")
VISTEL_FADE(systemOrangeFade, "systemOrangeColor")

#undef VISTEL_FADE

std::optional<ColorTheme> colorThemeFromRawValue(int raw) {
  // The bounds are the lowest and highest enumerators, so the cast yields a declared theme; 5 or
  // -1 gives nothing. A new theme needs the upper bound moved.
  if (raw < 0 || raw > 4) return std::nullopt;
  return static_cast<ColorTheme>(raw);
}

const ColorGradient& gradientOf(ColorTheme theme) {
  switch (theme) {
    case ColorTheme::cardOne:
      return Gradients::cardOne();
    case ColorTheme::cardTwo:
      return Gradients::cardTwo();
    case ColorTheme::cardThree:
      return Gradients::cardThree();
    case ColorTheme::cardFull:
      return Gradients::cardFull();
    // custom has no gradient of its own here and takes cardDefault, as would a value outside the
    // enumerators.
    case ColorTheme::custom:
      break;
  }
  return Gradients::cardDefault();
}

}  // namespace Vistel
