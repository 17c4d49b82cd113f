/*
 * Builds a smoothed path through the series or through explicit points and paints it as a gradient
 * line, with an optional area below. draw clears the last result, lets beginDrawing create the
 * gradients and take the values to draw, then paints the line and after it the area. Explicit
 * points win over the values when there are some. The point path is computed by the line step into
 * calculatedPoints_ and reused by the area step, so that order matters.
 */
#include "Vistel/Graphs/CurvedLinePlotter.h"

#include "Vistel/Graphs/GraphMath.h"
#include "Vistel/Graphs/PlotterSupport.h"

#include <algorithm>
#include <cmath>

#include "Baselith/DataProvider/ArrayHelpers.h"
#include "Vistel/Look/Colors.h"
#include "Vistel/Look/Constants.h"
#include "Vistel/Look/DrawingHelpers.h"

namespace Vistel {
namespace {

using platform::Color;
using platform::Path;
using platform::Point;

// Works out to the end height itself, clamped at 0: for end 10 and middle 20, c is 15, d is 5 and
// the result is 10. A control point level with its end makes the curve leave that end
// horizontally.
double controlY(double end, double middle) {
  const double c = (end + middle) / 2;
  const double d = std::fabs(end - c);
  double y = c;
  if (end > middle) {
    y = c + d;
  } else if (end < middle) {
    y = c - d;
  }
  return std::max(0.0, y);
}

}  // namespace

// From (0, 100) to (40, 20) the midpoint is (20, 60) and the control points are (10, 100) and (30,
// 20). These three lie on one straight line, so the two halves join without a corner.
void appendSmoothStep(Path& path, Point from, Point to) {
  const Point middle{(from.x + to.x) / 2, (from.y + to.y) / 2};
  path.quadTo(middle, {(from.x + middle.x) / 2, controlY(from.y, middle.y)});
  path.quadTo(to, {(middle.x + to.x) / 2, controlY(to.y, middle.y)});
}

LinePlotterBase::LinePlotterBase()
    : colors(Colors::defaultColorPair()),
      fillColors{Colors::accentTeal().withAlpha(0.6), Colors::accentBlue().withAlpha(0.25)},
      lineWidth(Constants::fourPixels()),
      strokeColor(Colors::accentTeal()) {}

void LinePlotterBase::setPoints(std::vector<Point> points) {
  points_ = std::move(points);
  state().askRedraw(*this);
}

void LinePlotterBase::clearDrawing() {
  calculatedPoints_.clear();
  if (strokeLayer_) strokeLayer_->remove();
  if (fillLayer_) fillLayer_->remove();
  Baselith::removeAllLayers(markerLayers_);
}

void LinePlotterBase::beginDrawing(const platform::LayerRef& layer) {
  takeDrawnData(data(), layer->frame().width());
  strokeLayer_ = std::make_shared<GradientLayer>(layer, colors, layer->bounds());
  if (fillArea) fillLayer_ = std::make_shared<GradientLayer>(layer, fillColors, layer->bounds());
}

void LinePlotterBase::remove() {
  clearDrawing();
  state().detach();
  mData_.clear();
  points_.clear();
}

void LinePlotterBase::drawMarkers(const platform::LayerRef& layer, double x, double y) {
  if (!strokeLayer_ || lineJoinMarker != LineJoinMarker::circle || !layer) return;
  auto marker = makeJoinMarker(layer, *strokeLayer_, strokeStartPoint, strokeEndPoint, {x, y}, lineJoinMarkerThickness);
  markerLayers_.push_back(marker);
  layer->addSublayer(marker);
}

// Dereferences strokeLayer_, so callers check it first. The Vistel:: is needed because this member
// hides the free function of the same name.
void LinePlotterBase::paintLine(const Path& path) {
  Vistel::paintLine(
      *strokeLayer_, path,
      {strokeColor, lineWidth, lineJoin, lineDashPhase, lineDashPattern, strokeStartPoint, strokeEndPoint});
}

CurvedLinePlotter::CurvedLinePlotter(std::vector<Color> colours) { colors = std::move(colours); }

CurvedLinePlotter::CurvedLinePlotter(std::vector<Color> colours, bool fill) : CurvedLinePlotter(std::move(colours)) {
  fillArea = fill;
}

double CurvedLinePlotter::yPosition(std::optional<double> value, double minValue, double maxValue, platform::Size size,
                                    double bottomOffset) const {
  // With a height of 200, an offset of 20 and a line width of 2, plot is 178, and a fraction of
  // 0.5 gives y = 89.
  const double plot = size.height - bottomOffset - lineWidth;
  if (!value) return plot;
  if (std::isnan(*value)) return plot - lineWidth;
  // A flat range (maximum equal to the minimum) puts every value at the minimum.
  return plot - boundedFraction(*value - minValue, maxValue - minValue) * plot;
}

Path CurvedLinePlotter::dataPath(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset,
                                 double startShift) {
  const platform::Size size = layer->bounds().size;
  const double lw = lineWidth;
  const std::size_t n = mData_.size();
  // Needs two values or more, or it divides by zero; both callers check. With a width of 304, a
  // line width of 2 and four values, step is 100 and the points lie at x = 0, 100, 200 and 306:
  // the last is pushed past the right edge.
  const double step = (size.width - 2 * lw) / double(n - 1);
  auto yOf = [&](std::size_t i) { return yPosition(mData_[i], minValue, maxValue, size, bottomOffset) + lw / 2; };

  Path path;
  Point previous{0, yOf(0)};
  // Only the start of the path is shifted; previous keeps the unshifted height, which the control
  // points are worked out from.
  path.moveTo({0, previous.y + startShift});
  for (std::size_t i = 1; i < n; ++i) {
    const bool last = i == n - 1;
    const Point point{last ? size.width + lw : double(i) * step, yOf(i)};
    appendSmoothStep(path, previous, point);
    // Marks both ends of the step. The last step sets no marker, so a series of two values gets
    // none, and a NaN value fails the comparison.
    if (!last && mData_[i] && *mData_[i] > minValue) {
      drawMarkers(layer, previous.x, previous.y);
      drawMarkers(layer, point.x, point.y);
    }
    previous = point;
  }
  return path;
}

Path CurvedLinePlotter::pointsPath(const platform::LayerRef& layer) const {
  const double width = layer->bounds().width();
  Path path;
  // Starts on the left edge at the first point's height, so a single point gives a level line
  // across the whole width. calculatedPoints_ must not be empty.
  Point previous{0, calculatedPoints_.front().y};
  path.moveTo(previous);
  for (std::size_t i = 0; i < calculatedPoints_.size(); ++i) {
    Point target = calculatedPoints_[i];
    if (i + 1 == calculatedPoints_.size()) target.x = width + lineWidth;
    appendSmoothStep(path, previous, target);
    previous = target;
  }
  return path;
}

// Sets the colours again because the fill methods are public: fillColors may have changed since
// beginDrawing made the gradient.
void CurvedLinePlotter::paintArea(const Path& path) {
  fillLayer_->setColors(fillColors);
  Vistel::paintArea(*fillLayer_, path, fillStartPoint, fillEndPoint);
}

void CurvedLinePlotter::drawDataLine(const platform::LayerRef& layer, double minValue, double maxValue,
                                     double bottomOffset) {
  if (!layer || !strokeLayer_) return;
  if (mData_.size() < 2) return;
  paintLine(dataPath(layer, minValue, maxValue, bottomOffset, 0));
}

void CurvedLinePlotter::drawDataFill(const platform::LayerRef& layer, double minValue, double maxValue,
                                     double bottomOffset) {
  if (!layer || !fillLayer_ || mData_.size() < 2) return;
  Path path = dataPath(layer, minValue, maxValue, bottomOffset, lineWidth / 2);
  closeToBaseline(path, layer->bounds().size, lineWidth, bottomOffset);
  paintArea(path);
}

void CurvedLinePlotter::drawPointsLine(const platform::LayerRef& layer, double maxValue, double bottomOffset) {
  if (!layer || !strokeLayer_) return;
  const platform::Size size = layer->bounds().size;
  const double plot = size.height - bottomOffset - lineWidth;
  // Appends to calculatedPoints_ without emptying it; clearDrawing does that at the start of a
  // draw.
  for (const Point& p : points_) {
    const double x = std::isnan(p.x) ? size.width - lineWidth : boundedFraction(p.x, maxX) * size.width;
    const double y = std::isnan(p.y) ? plot - lineWidth : plot - boundedFraction(p.y, maxValue) * plot;
    calculatedPoints_.push_back({x, y});
  }
  if (calculatedPoints_.empty()) return;
  paintLine(pointsPath(layer));
}

void CurvedLinePlotter::drawPointsFill(const platform::LayerRef& layer, double bottomOffset) {
  if (!layer || !fillLayer_ || calculatedPoints_.empty()) return;
  Path path = pointsPath(layer);
  closeToBaseline(path, layer->bounds().size, lineWidth, bottomOffset);
  paintArea(path);
}

void CurvedLinePlotter::draw(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset) {
  // Comes before the checks, so a missing host or unusable limits still take the last drawing
  // away.
  clearDrawing();
  if (!layer) return;
  if (!(maxValue > 0) || !(minValue <= maxValue)) return;

  beginDrawing(layer);
  if (!points_.empty()) {
    drawPointsLine(layer, maxValue, bottomOffset);
    if (fillArea) drawPointsFill(layer, bottomOffset);
  } else {
    drawDataLine(layer, minValue, maxValue, bottomOffset);
    if (fillArea) drawDataFill(layer, minValue, maxValue, bottomOffset);
  }
}

}  // namespace Vistel
