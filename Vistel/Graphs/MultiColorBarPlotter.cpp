/*
 * Makes one shape layer per bar and colours it either from a list of colours or from the range
 * that holds the bar's value. makeBar takes the path from barPath and the colour from colorOf; it
 * and colorOf index drawnData without a check, so the caller has to pass an index in range.
 */
#include "Vistel/Graphs/MultiColorBarPlotter.h"

#include "Vistel/Look/Constants.h"
#include "Vistel/Look/DrawingHelpers.h"

namespace Vistel {

using platform::Color;
using platform::Path;

MultiColorBarPlotter::MultiColorBarPlotter(std::vector<Color> colours)
    : colors(std::move(colours)), lineWidth(Constants::twoPixels()) {}

MultiColorBarPlotter::MultiColorBarPlotter(std::vector<ColorRange> ranges)
    : colorRanges(std::move(ranges)), lineWidth(Constants::twoPixels()), coloringMode(ColoringMode::ranges) {}

Path MultiColorBarPlotter::barPath(const platform::LayerRef& layer, std::size_t index, std::optional<double> maxValue,
                                   double bottomOffset) const {
  return Path::rect(barRect(layer, index, maxValue, bottomOffset, offset));
}

std::optional<Color> MultiColorBarPlotter::colorOf(std::size_t index) const {
  const Series& values = drawnData();
  if (coloringMode == ColoringMode::array) {
    if (colors.empty()) return std::nullopt;
    // Colours go bar by bar only when the counts match: three colours for five values paint every
    // bar in the first.
    return colors.size() == values.size() ? colors[index] : colors.front();
  }
  if (!values[index]) return std::nullopt;
  // The first match wins, so the order of overlapping ranges matters; a value outside all of them
  // gets the blue below.
  for (const ColorRange& range : colorRanges) {
    if (range.contains(*values[index])) return range.color;
  }
  return Color::system("systemBlueColor");
}

std::optional<BarPlotterBase::Bar> MultiColorBarPlotter::makeBar(const platform::LayerRef& layer, std::size_t index,
                                                                 std::optional<double> maxValue,
                                                                 double bottomOffset) const {
  const std::optional<double>& value = drawnData()[index];
  // A zero makes no bar, but a missing value does; outside array mode colorOf returns nothing for
  // it and the layer's colours are left unset.
  if (!layer || (value && *value == 0)) return std::nullopt;
  // No frame: the path is in the host's own coordinates.
  auto bar = platform::ShapeLayer::make();
  bar->setContentsScale(mainScaleFactor());
  bar->setPath(cgPath(barPath(layer, index, maxValue, bottomOffset)));
  bar->setLineWidth(lineWidth);
  if (auto colour = colorOf(index)) {
    bar->setStrokeColor(*colour);
    bar->setFillColor(colour->withAlpha(fillAlpha));
  }
  return Bar{bar, bar};
}

}  // namespace Vistel
