/*
 * Supplies what the widgets draw with: bar measures, tinted identifier icons, the layers of a text
 * line and the paths of rate graphs. A line's text layer is set up before its icon layer, which is
 * centred on it, and updateLine then refreshes both. For graphs, rateHistory gives the values and
 * maximum, and both path functions draw them through areaPath. The icon cache in lineIcon is the
 * only state kept between calls.
 */
#include "Ostravo_Pro/MenuBar/WidgetLook.h"

#include <cmath>
#include <vector>

#include "Baselith/DataProvider/ArrayHelpers.h"
#include "Baselith/Foundation/Images.h"
#include "Hostara/MenuBar/MenuBar.h"
#include "Ostravo_Pro/Core/DisplayText.h"
#include "Ostravo_Pro/Core/Identifiers.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Vistel/Look/Constants.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "platform/ui/Layer.h"

namespace Ostravo::WidgetLook {

double thickness() { return Hostara::MenuBar::thickness(); }
double scale() { return Vistel::mainScaleFactor(); }
double onePixel() { return Vistel::Constants::onePixel(); }
platform::Color textColor() { return Hostara::MenuBar::textColor(); }

platform::TextLayer::Alignment textAlignment() {
  switch (Settings::textAlignment()) {
    case 1:
      return platform::TextLayer::Alignment::Right;
    case 2:
      return platform::TextLayer::Alignment::Center;
    default:
      return platform::TextLayer::Alignment::Left;
  }
}

Baselith::IdentifierRef lookUp(const Baselith::IDataStore* store, const std::string& key) {
  if (!store) return nullptr;
  return store->identifier(key);
}

platform::ImageRef lineIcon(const Baselith::Identifier& identifier) {
  platform::ImageRef icon = identifier.icon();
  if (!icon) return nullptr;
  // The same icon in the same colour is the same picture, so that a row
  // updated every second keeps its icon layers as they are (main thread).
  struct Made {
    platform::ImageRef source;
    platform::Color color;
    platform::ImageRef image;
  };
  // A hit needs the same source icon and the same colour, so the first redraw after a light/dark
  // switch tints anew and later ones reuse that picture.
  static std::vector<Made> made;
  const platform::Color color = textColor();
  for (const Made& entry : made) {
    if (entry.source == icon && platform::layer_detail::sameColor(entry.color, color)) return entry.image;
  }
  if (made.size() >= 64) made.clear();  // colours changed many times: start again
  made.push_back({icon, color, Baselith::tinted(icon->configured(iconConfiguration), color)});
  return made.back().image;
}

void setUpTextLayer(platform::TextLayer& text, const platform::Rect& frame, platform::Layer& host) {
  text.setFrame(frame);
  text.setFontSize(fontSize);
  text.setFont(platform::Font::system(fontSize));
  text.setContentsScale(scale());
  text.setAlignmentMode(textAlignment());
  text.setForegroundColor(textColor());
  host.addSublayer(text.shared_from_this());
}

void setUpIconLayer(platform::Layer& icon, const platform::Layer& text, const Baselith::Identifier* identifier,
                    platform::Layer& host) {
  if (!identifier) return;
  platform::ImageRef image = lineIcon(*identifier);
  if (!image) return;
  // The text layer must already have its frame: one from y 11, 11 high, has its middle at 16.5, so
  // an icon 9 high starts at 12.
  double middle = text.frame().midY();
  icon.setFrame(platform::Rect::make(0, middle - image->height() / 2, image->width(), image->height()));
  icon.setContentsScale(scale());
  icon.setContents(image);
  host.addSublayer(icon.shared_from_this());
}

// The bold setting takes effect here, since setUpTextLayer chooses the regular font. Without an
// identifier the line keeps its last text and icon.
void updateLine(platform::TextLayer& text, platform::Layer& icon, const Baselith::Identifier* identifier) {
  if (!identifier) return;
  icon.setContents(lineIcon(*identifier));
  text.setFont(Settings::boldFont() ? platform::Font::boldSystem(fontSize) : platform::Font::system(fontSize));
  text.setFontSize(fontSize);
  text.setForegroundColor(textColor());
  text.setString(DisplayText::of(*identifier));
}

platform::Color graphColor(const std::string& key) {
  auto endsWith = [&](std::string_view suffix) {
    // The length test comes first, because for a key shorter than the suffix the unsigned
    // subtraction would wrap round.
    return key.size() >= suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  if (endsWith("DL")) return Colors::download();
  if (endsWith("UL")) return Colors::upload();
  return textColor();
}

namespace {

// From (2, base) through the values after the oldest, `step` apart, each
// value's share of the maximum times `height` above the base (on the base
// when the share is not a finite number); closed back along the base.
platform::Path areaPath(const std::vector<double>& values, double maximum, double base, double width, double height,
                        double pixel, bool closed) {
  platform::Path path;
  path.moveTo({2, base});
  const std::size_t n = values.size();
  double lastX = 0;
  if (n > 1) {
    // The width less 2 points at each side is divided by the number of values, not of gaps: width
    // 74 with 10 values gives steps of 7, and the last point lies at 9 * 7 + 2 = 65.
    const double step = (width - 4) / static_cast<double>(n);
    for (std::size_t i = 1; i < n; ++i) {
      const double share = values[i] / maximum;
      lastX = static_cast<double>(i) * step + 2;
      path.lineTo({lastX, std::isfinite(share) ? share * height + base : base});
    }
  }
  // The lower edge runs half a pixel under the base, so a stretch of zero values still encloses a
  // thin strip to fill.
  if (closed) {
    path.lineTo({lastX, base - pixel / 2});
    path.lineTo({2, base - pixel / 2});
    path.lineTo({2, base});
    path.close();
  }
  return path;
}

}  // namespace

std::optional<RateHistory> rateHistory(const Baselith::IDataStore* store, const std::string& key) {
  auto identifier = lookUp(store, key);
  // Casting a null pointer yields null, so a missing store, a missing key and an identifier
  // without history all leave by the test below.
  auto* maxProvider = dynamic_cast<const Baselith::MaxValueProvider*>(identifier.get());
  auto* historyProvider = dynamic_cast<const Baselith::HistoryProvider*>(identifier.get());
  if (!maxProvider || !historyProvider) return std::nullopt;
  std::optional<platform::Number> maximum = maxProvider->max();
  if (!maximum) return std::nullopt;
  return RateHistory{Baselith::doubleValues(historyProvider->history()), *maximum};
}

platform::Path miniGraphPath(const std::vector<double>& values, double maximum, double base, double width,
                             double thickness, double pixel, bool closed) {
  // The full height is half the bar less one pixel: with thickness 22 and pixel 0.5, a value equal
  // to the maximum reaches 10.5 above the base.
  return areaPath(values, maximum, base, width, thickness / 2 - pixel, pixel, closed);
}

platform::Path historyPath(const std::vector<double>& values, double maximum, double width, double height,
                           double pixel) {
  return areaPath(values, maximum, 0, width, height, pixel, true);
}

}  // namespace Ostravo::WidgetLook
