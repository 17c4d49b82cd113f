#include "Vistel/Graphs/CurvedLinePlotter.h"

#include "Vistel/Graphs/GraphMath.h"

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

void appendSmoothStep(Path& path, Point from, Point to) {
  const Point middle{(from.x + to.x) / 2, (from.y + to.y) / 2};
  path.quadTo(middle, {(from.x + middle.x) / 2, controlY(from.y, middle.y)});
  path.quadTo(to, {(middle.x + to.x) / 2, controlY(to.y, middle.y)});
}

CurvedLinePlotter::CurvedLinePlotter()
    : colors(Colors::defaultColorPair()),
      fillColors{Colors::accentTeal().withAlpha(0.6), Colors::accentBlue().withAlpha(0.25)},
      lineWidth(Constants::fourPixels()),
      strokeColor(Colors::accentTeal()) {}

CurvedLinePlotter::CurvedLinePlotter(std::vector<Color> colours) : CurvedLinePlotter() { colors = std::move(colours); }

CurvedLinePlotter::CurvedLinePlotter(std::vector<Color> colours, bool fill) : CurvedLinePlotter(std::move(colours)) {
  fillArea = fill;
}

Series CurvedLinePlotter::data() const {
  std::lock_guard lock(mutex_);
  return data_;
}

std::shared_ptr<PlotterDelegate> CurvedLinePlotter::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}

void CurvedLinePlotter::setDelegate(std::shared_ptr<PlotterDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

void CurvedLinePlotter::setData(Series values) {
  std::shared_ptr<PlotterDelegate> delegate;
  {
    std::lock_guard lock(mutex_);
    data_ = std::move(values);
    delegate = delegate_;
  }
  if (delegate) delegate->dataChanged(*this);
}

void CurvedLinePlotter::setPoints(std::vector<Point> points) {
  points_ = std::move(points);
  if (auto d = delegate()) d->redrawPlotter(*this);
}

void CurvedLinePlotter::remove() {
  if (strokeLayer_) strokeLayer_->remove();
  if (fillLayer_) fillLayer_->remove();
  Baselith::removeAllLayers(markerLayers_);
  {
    std::lock_guard lock(mutex_);
    delegate_.reset();
    data_.clear();
  }
  mData_.clear();
  points_.clear();
  calculatedPoints_.clear();
}

double CurvedLinePlotter::yPosition(std::optional<double> value, double minValue, double maxValue, platform::Size size,
                                    double bottomOffset) const {
  const double plot = size.height - bottomOffset - lineWidth;
  if (!value) return plot;
  if (std::isnan(*value)) return plot - lineWidth;
  // A flat range (maximum equal to the minimum) puts every value at the minimum.
  return plot - boundedFraction(*value - minValue, maxValue - minValue) * plot;
}

void CurvedLinePlotter::applyTruncation(double width) {
  if (truncated_) return;
  const Series all = data();
  mData_.clear();
  // Without a positive distance (or a width it divides into a finite count)
  // there is nothing to thin by: every value is kept.
  const double fitting = minimumDistance > 0 ? std::floor(width / minimumDistance) : INFINITY;
  if (!std::isfinite(fitting)) {
    mData_ = all;
    return;
  }
  if (fitting <= 0) return;
  const std::size_t n = all.size();
  const std::size_t m = fitting >= double(n) ? n : static_cast<std::size_t>(fitting);
  const std::size_t k = n > m ? n / m : 1;
  const std::size_t count = n > m ? m : n;
  mData_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) mData_.push_back(all[i * k]);
}

void CurvedLinePlotter::drawMarkers(const platform::LayerRef& layer, double x, double y) {
  if (!strokeLayer_ || lineJoinMarker != LineJoinMarker::circle || !layer) return;
  // The colour the line's gradient has at the point, with this draw's frame,
  // colours and gradient points.
  auto gradient = platform::GradientLayer::make();
  gradient->setFrame(strokeLayer_->bounds());
  gradient->setColors(strokeLayer_->colors());
  gradient->setStartPoint(strokeStartPoint);
  gradient->setEndPoint(strokeEndPoint);
  Color colour = pixelColor(*gradient, x, y);

  auto marker = platform::ShapeLayer::make();
  marker->setFrame(layer->bounds());
  marker->setContentsScale(mainScaleFactor());
  marker->setFillColor(colour);
  marker->setStrokeColor(std::nullopt);
  Path circle;
  circle.moveTo({x, y});
  circle.appendArc({x, y}, lineJoinMarkerThickness, 0, 360);
  marker->setPath(cgPath(circle));
  markerLayers_.push_back(marker);
  layer->addSublayer(marker);
}

Path CurvedLinePlotter::dataPath(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset,
                                 double startShift) {
  const platform::Size size = layer->bounds().size;
  const double lw = lineWidth;
  const std::size_t n = mData_.size();
  const double step = (size.width - 2 * lw) / double(n - 1);
  auto yOf = [&](std::size_t i) { return yPosition(mData_[i], minValue, maxValue, size, bottomOffset) + lw / 2; };

  Path path;
  Point previous{0, yOf(0)};
  path.moveTo({0, previous.y + startShift});
  for (std::size_t i = 1; i < n; ++i) {
    const bool last = i == n - 1;
    const Point point{last ? size.width + lw : double(i) * step, yOf(i)};
    appendSmoothStep(path, previous, point);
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

void CurvedLinePlotter::closeDown(Path& path, const platform::LayerRef& layer, double bottomOffset) const {
  const platform::Size size = layer->bounds().size;
  const double baseline = size.height - bottomOffset;
  path.lineTo({size.width + lineWidth, baseline});
  path.lineTo({-lineWidth, baseline});
  path.close();
}

void CurvedLinePlotter::paintLine(const Path& path) {
  GradientLayer& line = *strokeLayer_;
  line.setStrokeColor(strokeColor);
  line.setFillColor(std::nullopt);
  line.setPath(path);
  line.setLineWidth(lineWidth);
  line.setLineJoin(lineJoin);
  line.setLineDashPhase(lineDashPhase);
  line.setLineDashPattern(lineDashPattern);
  line.setStartPoint(strokeStartPoint);
  line.setEndPoint(strokeEndPoint);
}

void CurvedLinePlotter::paintArea(const Path& path) {
  GradientLayer& area = *fillLayer_;
  area.setColors(fillColors);
  area.setPath(path);
  area.setLineWidth(0);
  area.setStrokeColor(Color::system("clearColor"));
  area.setFillColor(Color::system("blackColor"));
  area.setStartPoint(fillStartPoint);
  area.setEndPoint(fillEndPoint);
}

void CurvedLinePlotter::drawDataLine(const platform::LayerRef& layer, double minValue, double maxValue,
                                     double bottomOffset) {
  if (!layer || !strokeLayer_) return;
  if (truncateData && !truncated_) applyTruncation(layer->frame().width());
  if (mData_.size() < 2) return;
  paintLine(dataPath(layer, minValue, maxValue, bottomOffset, 0));
}

void CurvedLinePlotter::drawDataFill(const platform::LayerRef& layer, double minValue, double maxValue,
                                     double bottomOffset) {
  if (!layer || !fillLayer_ || mData_.size() < 2) return;
  Path path = dataPath(layer, minValue, maxValue, bottomOffset, lineWidth / 2);
  closeDown(path, layer, bottomOffset);
  paintArea(path);
}

void CurvedLinePlotter::drawPointsLine(const platform::LayerRef& layer, double maxValue, double bottomOffset) {
  if (!layer || !strokeLayer_) return;
  const platform::Size size = layer->bounds().size;
  const double plot = size.height - bottomOffset - lineWidth;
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
  closeDown(path, layer, bottomOffset);
  paintArea(path);
}

void CurvedLinePlotter::draw(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset) {
  calculatedPoints_.clear();
  if (strokeLayer_) strokeLayer_->remove();
  if (fillLayer_) fillLayer_->remove();
  Baselith::removeAllLayers(markerLayers_);
  if (!layer) return;
  if (!(maxValue > 0) || !(minValue <= maxValue)) return;

  mData_ = data();
  strokeLayer_ = std::make_shared<GradientLayer>(layer, colors, layer->bounds());
  if (fillArea) fillLayer_ = std::make_shared<GradientLayer>(layer, fillColors, layer->bounds());
  if (!points_.empty()) {
    drawPointsLine(layer, maxValue, bottomOffset);
    if (fillArea) drawPointsFill(layer, bottomOffset);
  } else {
    drawDataLine(layer, minValue, maxValue, bottomOffset);
    if (fillArea) drawDataFill(layer, minValue, maxValue, bottomOffset);
  }
}

}  // namespace Vistel
