/*
 * Thin wrappers that give controls and graphs one place to reach platform drawing, image and view
 * calls. The layer setters share a pattern: they ask the view for a layer first and then set
 * properties on it, doing nothing more if there is none.
 */
#include "Vistel/Look/DrawingHelpers.h"

#include "Baselith/Foundation/Images.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/ImageRendering.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/Screen.h"

namespace Vistel {

double mainScaleFactor() { return platform::mainScreenScaleFactor().value_or(1.0); }

platform::Path cgPath(const platform::Path& path) { return path.elementsOnly(); }

platform::ImageRef tinted(const platform::ImageRef& image, const platform::Color& color) {
  return Baselith::tinted(image, color);
}

platform::ImageRef resized(const platform::ImageRef& image, double width, double height) {
  // A missing image gives a missing result, so callers can pass one through without a test. The
  // main screen's scale factor goes along with the size, which is in points.
  if (!image) return nullptr;
  return platform::resizedImage(*image, width, height, mainScaleFactor());
}

// Asks the view itself, unlike isCurrentDark, so it can be used outside drawing.
bool isDark(const platform::View& view) { return platform::isDarkAppearanceName(view.effectiveAppearance()); }

platform::Color pixelColor(const platform::Layer& layer, double x, double y) {
  return platform::layerPixelColor(layer, x, y);
}

void setLayerBackgroundColor(platform::View& view, const platform::Color& color) {
  // Must come before layer() is read, as a view may have no layer until it is asked to want one.
  view.setWantsLayer(true);
  if (view.layer()) view.layer()->setBackgroundColor(color);
}

void setDefaultCornerRadius(platform::View& view) { setCornerRadius(view, 8); }

void setCornerRadius(platform::View& view, double radius) {
  view.setWantsLayer(true);
  if (view.layer()) view.layer()->setCornerRadius(radius);
}

void setCornerRadiusAndBackground(platform::View& view, const platform::Color& color, double radius) {
  view.setWantsLayer(true);
  if (!view.layer()) return;
  view.layer()->setCornerRadius(radius);
  view.layer()->setBackgroundColor(color);
}

void removeAllSubviews(platform::View& view) { platform::removeSubviews(view); }
void pinToSuperview(platform::View& view) { platform::pinEdgesToSuperview(view); }
double titlebarHeight(const platform::Window& window) { return window.titlebarHeight(); }

}  // namespace Vistel
