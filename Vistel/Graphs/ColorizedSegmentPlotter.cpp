/*
 * Turns a snapshot of the series into filled slices. draw takes the old slices away, checks the
 * limits, thins the values into drawn_ and hands over to buildSegments, which walks them from left
 * to right with one open path. Where the range changes, closeSegment seals that path and records
 * its layer in segmentLayers_, the list that the next draw or remove empties. drawn_ must
 * therefore be filled before buildSegments runs.
 */
#include "Vistel/Graphs/ColorizedSegmentPlotter.h"

#include <cmath>

#include "Baselith/DataProvider/ArrayHelpers.h"
#include "Vistel/Graphs/GraphMath.h"
#include "Vistel/Look/DrawingHelpers.h"

namespace Vistel {

using platform::Path;
using platform::Point;

namespace {

// At most one value per point of width (and at least the first and the last).
Series thinnedToWidth(const Series& all, double width) {
  // Needs at least one value, since n - 1 would wrap for an empty series; draw asks for two. With
  // 1000 values on a width of 300, 999 / 300 rounds up to a stride of 4: indexes 0 to 996 give 250
  // values and the last one makes 251.
  const double steps = std::max(1.0, std::isfinite(width) ? std::floor(width) : 1.0);
  const std::size_t n = all.size();
  if (double(n - 1) <= steps) return all;
  const std::size_t stride = static_cast<std::size_t>(std::ceil(double(n - 1) / steps));
  Series kept;
  for (std::size_t i = 0; i < n - 1; i += stride) kept.push_back(all[i]);
  kept.push_back(all.back());
  return kept;
}

}  // namespace

ColorizedSegmentPlotter::ColorizedSegmentPlotter(std::vector<ColorRange> ranges, Series values)
    : colorRanges_(std::move(ranges)) {
  state().store(std::move(values));
}

void ColorizedSegmentPlotter::remove() {
  Baselith::removeAllLayers(segmentLayers_);
  colorRanges_.clear();
  state().detach();
  drawn_.clear();
}

void ColorizedSegmentPlotter::closeSegment(const platform::LayerRef& layer, Path path,
                                           std::optional<platform::Color> color, double startX, double endX,
                                           double bottomOffset) {
  const double baseline = layer->bounds().height() - bottomOffset;
  path.lineTo({endX, baseline});
  path.lineTo({startX, baseline});
  path.close();
  // No frame: the path is in the host's own coordinates.
  auto segment = platform::ShapeLayer::make();
  segment->setFillColor(std::move(color));
  segment->setContentsScale(mainScaleFactor());
  segment->setStrokeColor(std::nullopt);
  segment->setPath(cgPath(path));
  layer->addSublayer(segment);
  segmentLayers_.push_back(std::move(segment));
}

void ColorizedSegmentPlotter::buildSegments(const platform::LayerRef& layer, double minValue, double maxValue,
                                            double bottomOffset) {
  const std::size_t n = drawn_.size();
  if (n < 2) return;
  const double width = layer->bounds().width();
  const double plot = layer->bounds().height() - bottomOffset;
  const double step = width / double(n - 1);
  // The first range holding the value (a missing value counts as the minimum).
  auto rangeOf = [&](std::size_t i) -> const ColorRange* {
    const double v = drawn_[i].value_or(minValue);
    for (const ColorRange& range : colorRanges_) {
      if (range.contains(v)) return &range;
    }
    return nullptr;
  };
  auto pointOf = [&](std::size_t i, double x) {
    const double v = drawn_[i].value_or(minValue);
    const double y = std::isnan(v) ? plot : plot - boundedFraction(v - minValue, maxValue - minValue) * plot;
    return Point{x, y};
  };
  auto colourOf = [](const ColorRange* range) {
    return range ? std::optional<platform::Color>(range->color) : std::nullopt;
  };

  std::size_t start = 0;  // first value of the current segment
  Path path;
  path.moveTo(pointOf(0, 0));
  for (std::size_t i = 0;; ++i) {
    const ColorRange* range = rangeOf(i);
    if (i == n - 1) {
      // Only a segment that began here is a single point wide (zero width).
      const double end = i == start ? double(i) * step : width;
      // Takes the width itself, as (n - 1) x step may miss the right edge by a rounding error.
      if (i != start) path.lineTo(pointOf(i, width));
      closeSegment(layer, std::move(path), colourOf(range), double(start) * step, end, bottomOffset);
      return;
    }
    if (i != start) path.lineTo(pointOf(i, double(i) * step));
    const ColorRange* next = rangeOf(i + 1);
    // Two neighbouring values in no range are not merged, as both pointers must be set. For values
    // in ranges A, A, B the first slice runs from 0 to 2 x step in A's colour and a zero-width one
    // ends the series; for A, B, B the first step already takes B's colour, because i still equals
    // start.
    if (range && next && *range == *next) continue;
    // The step to the next value closes this segment; the next one starts
    // on that value.
    path.lineTo(pointOf(i + 1, double(i + 1) * step));
    closeSegment(layer, std::move(path), colourOf(i != start ? range : next), double(start) * step,
                 double(i + 1) * step, bottomOffset);
    start = i + 1;
    // The old path was moved from, so the next slice needs a fresh one.
    path = Path();
    path.moveTo(pointOf(start, double(start) * step));
  }
}

void ColorizedSegmentPlotter::draw(const platform::LayerRef& layer, double minValue, double maxValue,
                                   double bottomOffset) {
  // Runs before the checks, so a draw that stops at one of them leaves no old slices behind.
  Baselith::removeAllLayers(segmentLayers_);
  if (!layer) return;
  const Series all = data();
  // The negated comparisons also stop the draw when a limit is NaN.
  if (all.size() < 2 || !(maxValue > 0) || !(minValue <= maxValue)) return;
  drawn_ = thinnedToWidth(all, layer->bounds().width());
  buildSegments(layer, minValue, maxValue, bottomOffset);
}

}  // namespace Vistel
