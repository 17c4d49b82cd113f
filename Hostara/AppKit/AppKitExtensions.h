#pragma once
// Small operations on appearances, paths, colours, menu items, screens,
// scene controllers, views and windows.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Color.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Path.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace Hostara {

// The appearance drawing currently takes place in counts as dark.
bool isDark();
// A new path with the receiver's move, line, curve and close elements.
platform::Path cgPath(const platform::Path& path);

platform::Color random();
platform::Color rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
platform::Color rgbAlpha(std::uint8_t red, std::uint8_t green, std::uint8_t blue, double alpha);
// White when the status bar is dark, black otherwise.
platform::Color menuBarTextColor();
// 1 - r, 1 - g, 1 - b with the same alpha; a named colour is resolved for
// the current drawing appearance first.
platform::Color inverted(const platform::Color& color);

std::shared_ptr<platform::MenuItem> makeSeparator();
// Points per inch of the main screen: its width in points over its physical
// width; 0 when the physical width is unknown.
double dpi();

// Controllers from the scene registry; null when missing or of another class.
template <typename T>
std::unique_ptr<T> asControllerOf(std::unique_ptr<platform::Controller> c) {
  auto* t = dynamic_cast<T*>(c.get());
  if (!t) return nullptr;
  c.release();
  return std::unique_ptr<T>(t);
}
template <typename T>
std::unique_ptr<T> loadController(const std::string& storyboard, const std::string& identifier) {
  return asControllerOf<T>(platform::Storyboard::instantiateController(storyboard, identifier));
}
template <typename T>
std::unique_ptr<T> loadInitialViewController(const std::string& storyboard) {
  return asControllerOf<T>(platform::Storyboard::instantiateInitialController(storyboard));
}
template <typename T>
std::unique_ptr<T> loadInitialWindowController(const std::string& storyboard) {
  return loadInitialViewController<T>(storyboard);
}
std::unique_ptr<platform::ViewController> loadInitialViewControllerOfClass(const std::string& storyboard);
std::unique_ptr<platform::ViewController> loadViewController(const std::string& storyboard,
                                                             const std::string& identifier);

// True only for the plain dark appearance.
bool isDarkMode(const platform::View& view);
void setAnchorPoint(platform::View& view, double x, double y);
void centerInSuperview(platform::View& view, double width, double height);
void pinToSuperview(platform::View& view);
void pinToSuperviewWithInsets(platform::View& view, double top, double leading, double bottom, double trailing);
void removeAllSubviews(platform::View& view);
double titleBarHeight(const platform::Window& window);

}  // namespace Hostara
