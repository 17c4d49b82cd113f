/*
 * Builds a polyline and, on request, the area below it, from either the stored values or explicit
 * points. draw clears the last result, checks the range, prepares the drawing and takes one route:
 * points_ wins when it is not empty, otherwise drawDataLine runs and, with fillArea set,
 * drawDataFill after it. Both of these get their shape from dataPath, which also places the
 * markers. The layers must exist before any of the three can paint.
 */
#include "Vistel/Graphs/StraightLinePlotter.h"

#include <cmath>

#include "Vistel/Graphs/GraphMath.h"
#include "Vistel/Look/DrawingHelpers.h"

namespace Vistel {

using platform::Color;
using platform::Path;
using platform::Point;

StraightLinePlotter::StraightLinePlotter(std::vector<Color> colours) { colors = std::move(colours); }

StraightLinePlotter::StraightLinePlotter(Color stroke, bool fill) {
  strokeColor = std::move(stroke);
  fillArea = fill;
}

void StraightLinePlotter::setDrawNilMode(DrawNilMode mode) {
  drawNilMode_ = mode;
  state().askRedraw(*this);
}

double StraightLinePlotter::yPosition(std::optional<double> value, double minValue, double maxValue,
                                      platform::Size size, double bottomOffset) const {
  const double plot = size.height - bottomOffset - lineWidth;
  if (!value || std::isnan(*value)) return plot;
  return plot - boundedFraction(*value - minValue, maxValue - minValue) * plot;
}

void StraightLinePlotter::drawCircle(const platform::LayerRef& layer, const Color& color, double radius, double x,
                                     double y) {
  if (!layer) return;
  Path circle;
  circle.moveTo({x, y});
  circle.addOval(platform::Rect::make(x - radius, y - radius, 2 * radius, 2 * radius));
  auto marker = makeFilledLayer(layer, color, circle);
  markerLayers_.push_back(marker);
  layer->addSublayer(marker);
}

std::optional<Path> StraightLinePlotter::dataPath(const platform::LayerRef& layer, double minValue, double maxValue,
                                                  double bottomOffset, bool record) {
  const std::size_t n = mData_.size();
  if (n < 2) return std::nullopt;
  const bool stops = drawNilMode_ != DrawNilMode::drawMinValue;
  // In both stopping modes a missing first value means no line at all: there is no earlier point
  // to end at or to highlight.
  if (stops && !mData_.front()) return std::nullopt;

  const platform::Size size = layer->bounds().size;
  const double lw = lineWidth;
  const double plot = size.height - bottomOffset - lw;
  const double step = (size.width - 2 * lw) / double(n - 1);
  Path path;
  Point previous{0, yPosition(mData_.front(), minValue, maxValue, size, bottomOffset) + 1};
  path.moveTo(previous);
  if (record) calculatedPoints_.push_back(previous);
  for (std::size_t i = 1; i < n; ++i) {
    const std::optional<double>& value = mData_[i];
    if (!value && drawNilMode_ == DrawNilMode::stop) break;
    if (!value && drawNilMode_ == DrawNilMode::stopAndHighlightPreviousValue) {
      // previous still holds the last point drawn, so both rings surround the joint before the
      // gap. The wide pale one goes in first and the small one over it.
      drawCircle(layer, strokeColor.withAlpha(0.25), outerMarkerRadius, previous.x, previous.y);
      drawCircle(layer, strokeColor, innerMarkerRadius, previous.x, previous.y);
      break;
    }
    // With height 100, bottomOffset 10 and line width 4, plot is 86. The maximum comes out at 0 +
    // 2 = 2, so a stroke centred there covers 0 to 4 and is not cut at the top edge.
    const double y =
        (!value || std::isnan(*value) ? plot : plot - boundedFraction(*value - minValue, maxValue - minValue) * plot) +
        lw / 2;
    const bool last = i == n - 1;
    const Point point{last ? size.width + lw : double(i) * step + 1, y};
    path.lineTo(point);
    // The last point, gaps, NaN and values at the minimum get no marker, nor does the first point,
    // which lies before the loop.
    if (!last && value && *value > minValue) drawMarkers(layer, point.x, point.y);
    if (record) calculatedPoints_.push_back(point);
    previous = point;
  }
  return path;
}

void StraightLinePlotter::drawDataLine(const platform::LayerRef& layer, double minValue, double maxValue,
                                       double bottomOffset) {
  if (!layer || !strokeLayer_) return;
  auto path = dataPath(layer, minValue, maxValue, bottomOffset, true);
  if (!path) return;
  paintLine(*path);
}

void StraightLinePlotter::drawDataFill(const platform::LayerRef& layer, double minValue, double maxValue,
                                       double bottomOffset) {
  if (!layer || !fillLayer_) return;
  // Passes false because drawDataLine has already recorded these points; recording again would
  // list each one twice.
  auto path = dataPath(layer, minValue, maxValue, bottomOffset, false);
  if (!path) return;
  closeToBaseline(*path, layer->bounds().size, lineWidth, bottomOffset);
  paintArea(*fillLayer_, *path, fillStartPoint, fillEndPoint);
}

void StraightLinePlotter::drawPointsLine(const platform::LayerRef& layer, double maxValue, double bottomOffset) {
  if (!layer || !strokeLayer_) return;
  const platform::Size size = layer->bounds().size;
  const double plot = size.height - bottomOffset - lineWidth;
  for (const Point& p : points_) {
    // Points are scaled from 0, not from the minimum: with maxX 100 and a width of 200, an x of 25
    // lands at 50. A NaN x goes near the right edge, a NaN y to the bottom.
    const double x = std::isnan(p.x) ? size.width - lineWidth : boundedFraction(p.x, maxX) * size.width;
    const double y = std::isnan(p.y) ? plot : plot - boundedFraction(p.y, maxValue) * plot;
    calculatedPoints_.push_back({x, y});
  }
  Path path;
  // Runs through everything in calculatedPoints_, so that list must hold nothing from an earlier
  // draw when this method starts.
  for (std::size_t i = 0; i < calculatedPoints_.size(); ++i) {
    i == 0 ? path.moveTo(calculatedPoints_[i]) : path.lineTo(calculatedPoints_[i]);
  }
  GradientLayer& line = *strokeLayer_;
  line.setColors(colors);
  if (fillArea) {
    // The closed shape, line and area together, takes the line's gradient.
    closeToBaseline(path, size, lineWidth, bottomOffset);
  } else {
    // Without an area the layer must show its stroke alone; a fill would colour the space between
    // the line and the chord joining its ends.
    line.setFillColor(std::nullopt);
  }
  line.setPath(path);
  line.setLineWidth(lineWidth);
  line.setLineJoin(lineJoin);
  line.setLineDashPhase(lineDashPhase);
  line.setLineDashPattern(lineDashPattern);
  line.setStartPoint(strokeStartPoint);
  line.setEndPoint(strokeEndPoint);
}

void StraightLinePlotter::draw(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset) {
  if (!layer) return;
  // Comes before the range check, so a bad range leaves no stale drawing behind. The negated
  // comparisons below also catch NaN.
  clearDrawing();
  if (!(maxValue > 0) || !(minValue <= maxValue)) return;

  beginDrawing(layer);
  if (!points_.empty()) {
    drawPointsLine(layer, maxValue, bottomOffset);
  } else {
    drawDataLine(layer, minValue, maxValue, bottomOffset);
    if (fillArea) drawDataFill(layer, minValue, maxValue, bottomOffset);
  }
}

}  // namespace Vistel
