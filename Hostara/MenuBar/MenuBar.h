#pragma once
// Facts of the status bar: its thickness and values derived from it, two
// margins, whether it is drawn dark, and the text colour that follows.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Color.h"
#include "platform/ui/StatusBar.h"

namespace Hostara {

enum class MenuBarTheme { light, dark };
// "light" and "dark" exactly; any other text gives no theme.
std::optional<MenuBarTheme> menuBarThemeFromRawValue(std::string_view raw);
std::string rawValue(MenuBarTheme theme);

class MenuBar {
 public:
  // Each read asks the status bar afresh.
  static double thickness();
  static double height();
  static double halfThickness();
  static double top();
  static double bottom();
  static std::pair<double, double> verticalExtent();
  static double heightWithMargins();

  static double firstMargin();
  static void setFirstMargin(double margin);
  static double secondMargin();
  static void setSecondMargin(double margin);

  // The reference item's button appearance counts as dark; false without one.
  static bool isDark();
  static bool isDarkMode() { return isDark(); }
  // Opaque white when dark, opaque black otherwise.
  static platform::Color textColor();

  // The status item whose button stands for the whole bar (set by the
  // status-item controller).
  static const platform::StatusItemRef& referenceItem();
  static void setReferenceItem(platform::StatusItemRef item);
};

}  // namespace Hostara
