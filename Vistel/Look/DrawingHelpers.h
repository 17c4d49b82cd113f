#pragma once
// Drawing and view helpers shared by the controls and graphs: the main
// screen's scale factor, path conversion, image tinting and resizing, the
// dark test of a view, one pixel of a layer, layer shortcuts of a view,
// removing and pinning subviews, a window's title-bar height and a
// transaction without actions.

#include "platform/core/Color.h"
#include "platform/core/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace Vistel {

// The main screen's scale factor, read anew each call; 1 without a screen.
double mainScaleFactor();
platform::Path cgPath(const platform::Path& path);
// A template image filled with the colour where opaque; any other image unchanged (same object).
platform::ImageRef tinted(const platform::ImageRef& image, const platform::Color& color);
// A new image of that size with the image scaled into it.
platform::ImageRef resized(const platform::ImageRef& image, double width, double height);
bool isDark(const platform::View& view);
// The premultiplied colour of the layer at a point of its space; all zero outside.
platform::Color pixelColor(const platform::Layer& layer, double x, double y);
void setLayerBackgroundColor(platform::View& view, const platform::Color& color);
void setDefaultCornerRadius(platform::View& view);
void setCornerRadius(platform::View& view, double radius);
void setCornerRadiusAndBackground(platform::View& view, const platform::Color& color, double radius);
void removeAllSubviews(platform::View& view);
void pinToSuperview(platform::View& view);
double titlebarHeight(const platform::Window& window);

template <typename F>
auto withoutActions(F&& body) -> decltype(body()) {
  return platform::Transaction::withoutActions(std::forward<F>(body));
}

}  // namespace Vistel
