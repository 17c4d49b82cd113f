/*
 * Answers questions about the status bar's size and darkness from the platform's system bar and
 * one shared reference item. No measure is cached, while the two margins and the reference item
 * are process-wide state; the margins enter only heightWithMargins(). Darkness is read from the
 * reference item's button and the text colour follows from it, so setReferenceItem() has to come
 * before either can report a dark bar.
 */
#include "Hostara/MenuBar/MenuBar.h"

#include "platform/ui/Appearance.h"

namespace Hostara {
namespace {
double gFirstMargin = 2.0;
double gSecondMargin = 3.0;
platform::StatusItemRef& reference() {
  static platform::StatusItemRef item;
  return item;
}
}  // namespace

std::optional<MenuBarTheme> menuBarThemeFromRawValue(std::string_view raw) {
  if (raw == "light") return MenuBarTheme::light;
  if (raw == "dark") return MenuBarTheme::dark;
  return std::nullopt;
}

std::string rawValue(MenuBarTheme theme) { return theme == MenuBarTheme::dark ? "dark" : "light"; }

double MenuBar::thickness() { return platform::StatusBar::system().thickness(); }
double MenuBar::height() { return thickness(); }
double MenuBar::halfThickness() { return thickness() * 0.5; }
double MenuBar::top() { return thickness() * 0.5 + thickness() * 0.5; }
double MenuBar::bottom() { return 0.0; }
std::pair<double, double> MenuBar::verticalExtent() {
  return {thickness() * 0.5 - thickness() * 0.5, thickness() * 0.5};
}
// With the initial margins, a thickness of 22 gives 22 + 3 + 2 = 27.
double MenuBar::heightWithMargins() { return thickness() + secondMargin() + firstMargin(); }

double MenuBar::firstMargin() { return gFirstMargin; }
void MenuBar::setFirstMargin(double margin) { gFirstMargin = margin; }
double MenuBar::secondMargin() { return gSecondMargin; }
void MenuBar::setSecondMargin(double margin) { gSecondMargin = margin; }

bool MenuBar::isDark() {
  const auto& item = reference();
  // The item or its button may be missing; both cases count as light, so textColor() then gives
  // black.
  if (!item || !item->button()) return false;
  return platform::isDarkAppearanceName(item->button()->effectiveAppearance());
}

platform::Color MenuBar::textColor() {
  MenuBarTheme theme = isDark() ? MenuBarTheme::dark : MenuBarTheme::light;
  return theme == MenuBarTheme::light ? platform::Color::rgba(0, 0, 0, 1) : platform::Color::rgba(1, 1, 1, 1);
}

const platform::StatusItemRef& MenuBar::referenceItem() { return reference(); }
void MenuBar::setReferenceItem(platform::StatusItemRef item) { reference() = std::move(item); }

}  // namespace Hostara
