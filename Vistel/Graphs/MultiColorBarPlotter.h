#pragma once
// Bars like BarPlotter's, each in its own colour: from a list of colours,
// one per value, or from value ranges that each carry a colour. Bars are
// separated by a fixed gap in points. ColorRange and ColoringMode are also
// what ColorizedSegmentPlotter colours its segments with.

#include <memory>
#include <vector>

#include "Vistel/Graphs/BarPlotter.h"
#include "platform/core/Color.h"

namespace Vistel {

// Which list colours the bars.
enum class ColoringMode { array, ranges };

// A value range and its colour; both bounds belong to the range. Two ranges
// are equal when their bounds are; the colour takes no part.
class ColorRange {
 public:
  ColorRange(double min, double max, platform::Color color) : min(min), max(max), color(std::move(color)) {}
  double min;
  double max;
  platform::Color color;
  // min <= value <= max (a NaN value lies in no range).
  bool contains(double value) const { return value >= min && max >= value; }
  friend bool operator==(const ColorRange& a, const ColorRange& b) { return a.min == b.min && a.max == b.max; }
};

class MultiColorBarPlotter : public BarPlotterBase {
 public:
  explicit MultiColorBarPlotter(std::vector<platform::Color> colors);
  explicit MultiColorBarPlotter(std::vector<ColorRange> colorRanges);

  std::vector<std::shared_ptr<platform::ShapeLayer>> barLayers() const { return shapeLayers(); }
  // Back to the state before the grow animation: with animationDuration set,
  // the next draw shows flat bars and the next animate() grows them again.
  void rearmAnimation() { setAlreadyAnimated(false); }

  double offset = 4.0;  // gap between bars, half of it at each outer edge
  double fillAlpha = 0.75;
  // Mode array: one colour per value when the counts match; otherwise the
  // first colour for every bar; no colour (the shape's black) when empty.
  std::vector<platform::Color> colors;
  // Mode ranges: the first range holding the value; the system blue when
  // none does; no colour for a missing value.
  std::vector<ColorRange> colorRanges;
  double lineWidth;  // two device pixels at first
  ColoringMode coloringMode = ColoringMode::array;

  platform::Path barPath(const platform::LayerRef& layer, std::size_t index, std::optional<double> maxValue,
                         double bottomOffset) const override;

 protected:
  std::optional<Bar> makeBar(const platform::LayerRef& layer, std::size_t index, std::optional<double> maxValue,
                             double bottomOffset) const override;

 private:
  std::optional<platform::Color> colorOf(std::size_t index) const;
};

}  // namespace Vistel
