/*
 * Thin helpers over the platform layer: most functions hand their arguments to one platform call,
 * while the colour, screen density and anchor arithmetic is done here. The loaders go through the
 * templates in the header, which check the controller's type before passing on ownership. Nothing
 * is kept between calls except the random generator, which is held per thread.
 */
#include "Hostara/AppKit/AppKitExtensions.h"

#include <random>

#include "Hostara/MenuBar/MenuBar.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SystemColors.h"

namespace Hostara {

bool isDark() { return platform::isDarkAppearanceName(platform::currentDrawingAppearance()); }

platform::Path cgPath(const platform::Path& path) { return path.elementsOnly(); }

platform::Color random() {
  // Each thread seeds its own engine on first use, so concurrent callers share no generator state
  // and need no lock.
  static thread_local std::mt19937 engine{std::random_device{}()};
  std::uniform_int_distribution<int> byte(0, 255);
  int r = byte(engine), g = byte(engine), b = byte(engine);
  return platform::Color::rgba(r / 255.0, g / 255.0, b / 255.0, 1.0);
}

platform::Color rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return platform::Color::rgb255(red, green, blue);
}

platform::Color rgbAlpha(std::uint8_t red, std::uint8_t green, std::uint8_t blue, double alpha) {
  return platform::Color::rgb255(red, green, blue, alpha);
}

platform::Color menuBarTextColor() { return MenuBar::textColor(); }

platform::Color inverted(const platform::Color& color) {
  platform::Color c = platform::resolveColor(color);
  // Resolving first gives concrete components to subtract: (0.2, 0.5, 1) with alpha 0.4 becomes
  // (0.8, 0.5, 0) with alpha 0.4.
  return platform::Color::rgba(1 - c.red, 1 - c.green, 1 - c.blue, c.alpha);
}

std::shared_ptr<platform::MenuItem> makeSeparator() { return platform::MenuItem::separator(); }

double dpi() {
  auto frame = platform::mainScreenFrame();
  auto mm = platform::mainScreenPhysicalWidthMillimetres();
  // Also keeps the division below away from zero. Callers must test for 0 before dividing by the
  // result.
  if (!frame || !mm || *mm <= 0) return 0;
  // Points per millimetre times 25.4 mm per inch: 1920 points over 508 mm give 96.
  return frame->width() / *mm * 25.4;
}

std::unique_ptr<platform::ViewController> loadInitialViewControllerOfClass(const std::string& storyboard) {
  return loadInitialViewController<platform::ViewController>(storyboard);
}

std::unique_ptr<platform::ViewController> loadViewController(const std::string& storyboard,
                                                             const std::string& identifier) {
  return loadController<platform::ViewController>(storyboard, identifier);
}

bool isDarkMode(const platform::View& view) { return view.effectiveAppearance() == platform::AppearanceName::dark; }

// Changes the anchor while the view stays where it appears, by shifting the position by the
// distance between both anchors. For an untransformed 200 x 100 view at position (300, 200), going
// from anchor (0.5, 0.5) to (0, 0) moves the position to (200, 150).
void setAnchorPoint(platform::View& view, double x, double y) {
  const auto& layer = view.layer();
  if (!layer) return;
  double w = view.bounds().width(), h = view.bounds().height();
  platform::AffineTransform t = layer->transform();
  platform::Point newPoint = t.apply(platform::Point{w * x, h * y});
  // Has to read the old anchor before setAnchorPoint replaces it, or the shift would come out as
  // zero. Both points go through the same transform, so its translation cancels out.
  platform::Point oldPoint = t.apply(platform::Point{w * layer->anchorPoint().x, h * layer->anchorPoint().y});
  platform::Point position{layer->position().x - oldPoint.x + newPoint.x,
                           layer->position().y - oldPoint.y + newPoint.y};
  layer->setAnchorPoint({x, y});
  layer->setPosition(position);
}

void centerInSuperview(platform::View& view, double width, double height) {
  platform::centerWithSizeInSuperview(view, width, height);
}

void pinToSuperview(platform::View& view) { platform::pinEdgesToSuperview(view); }

void pinToSuperviewWithInsets(platform::View& view, double top, double leading, double bottom, double trailing) {
  platform::pinEdgesToSuperview(view, top, leading, bottom, trailing);
}

void removeAllSubviews(platform::View& view) { platform::removeSubviews(view); }

double titleBarHeight(const platform::Window& window) { return window.titlebarHeight(); }

}  // namespace Hostara
