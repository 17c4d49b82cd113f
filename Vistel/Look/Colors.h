#pragma once
// The library's named colours: fixed ones, built once and shared, and
// appearance-dependent ones, computed on every read for the current drawing
// appearance.

#include <vector>

#include "platform/core/Color.h"

namespace Vistel {

// The current drawing appearance counts as dark ("dark" in its name, any case).
bool isCurrentDark();

class Colors {
 public:
  // Fixed colours: every read returns the same object.
  static const platform::Color& accentTeal();
  static const platform::Color& accentBlue();
  static const platform::Color& plum();
  static const platform::Color& rosePink();
  static const platform::Color& raspberry();
  static const platform::Color& peach();

  // Appearance-dependent colours.
  static platform::Color onStateBackground();
  static platform::Color tileBackground();
  static platform::Color tileHoverBackground();
  static platform::Color cardBackground();
  static platform::Color adaptiveBlue();
  static platform::Color selectionBackground();

  // A new list: accent teal, accent blue.
  static std::vector<platform::Color> defaultColorPair();
};

}  // namespace Vistel
