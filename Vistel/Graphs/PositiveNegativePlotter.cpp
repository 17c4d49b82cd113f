/*
 * Turns a snapshot of the values into two layers, a level line and a data line, and keeps the
 * coordinates of the latest data line. draw takes the old layers off, thins the snapshot into
 * mData_, picks the colour, makes both layers and lets drawBaseline and drawLine give them their
 * paths. Both paint only when their layer exists. yPosition gives them one vertical scale, so line
 * and level can be compared.
 */
#include "Vistel/Graphs/PositiveNegativePlotter.h"

#include <cmath>

#include "Vistel/Graphs/GraphMath.h"
#include "Vistel/Look/Colors.h"
#include "Vistel/Look/Constants.h"

namespace Vistel {

using platform::Color;
using platform::Path;
using platform::Point;

PositiveNegativePlotter::PositiveNegativePlotter(Color positiveColor, Color negativeColor)
    : positive(std::move(positiveColor)),
      negative(std::move(negativeColor)),
      lineWidth(Constants::fourPixels()),
      strokeColor(Colors::accentTeal()),
      initialThickness(Constants::twoPixels()),
      initialColor(Color::system("systemGrayColor")) {}

void PositiveNegativePlotter::setDrawNilMode(DrawNilMode mode) {
  drawNilMode_ = mode;
  state().askRedraw(*this);
}

void PositiveNegativePlotter::remove() {
  if (strokeLayer_) strokeLayer_->remove();
  if (initialLayer_) initialLayer_->remove();
  state().detach();
  mData_.clear();
  calculatedPoints_.clear();
}

double PositiveNegativePlotter::yPosition(std::optional<double> value, double minValue, double maxValue, double height,
                                          double bottomOffset) const {
  // With height 100, bottomOffset 10 and lineWidth 2, plot is 88: a value of 5 in the range 0 to
  // 10 gives 88 - 0.5 x 88 = 44.
  const double plot = height - bottomOffset - lineWidth;
  if (!value || std::isnan(*value)) return plot;
  return plot - boundedFraction(*value - minValue, maxValue - minValue) * plot;
}

void PositiveNegativePlotter::drawLine(const platform::LayerRef& layer, double minValue, double maxValue,
                                       double bottomOffset) {
  if (!layer) return;
  const std::size_t count = mData_.size();
  // One value gives no segment, and count - 1 would make the step a division by zero.
  if (count < 2) return;
  if (!mData_.front() && drawNilMode_ != DrawNilMode::drawMinValue) return;
  const platform::Size size = layer->bounds().size;
  const double lw = lineWidth;
  Path path;
  const Point first{0, yPosition(mData_.front(), minValue, maxValue, size.height, bottomOffset) + 1};
  path.moveTo(first);
  calculatedPoints_.push_back(first);
  // Width 100, line width 2 and five values give a step of 96 / 4 = 24, so the points lie at x =
  // 0, 25, 49, 73 and 102: the last one is pushed past the right edge by the line width.
  const double step = (size.width - 2 * lw) / double(count - 1);
  for (std::size_t j = 1; j < count; ++j) {
    if (!mData_[j] && drawNilMode_ == DrawNilMode::stop) break;
    const double y = yPosition(mData_[j], minValue, maxValue, size.height, bottomOffset) + lw / 2;
    const Point point{j == count - 1 ? size.width + lw : double(j) * step + 1, y};
    path.lineTo(point);
    calculatedPoints_.push_back(point);
  }
  if (!strokeLayer_) return;
  paintLine(*strokeLayer_, path,
            {strokeColor, lw, lineJoin, lineDashPhase, lineDashPattern, strokeStartPoint, strokeEndPoint});
}

void PositiveNegativePlotter::drawBaseline(const platform::LayerRef& layer, double minValue, double maxValue,
                                           double bottomOffset) {
  if (!layer) return;
  const double y = yPosition(initial, minValue, maxValue, layer->bounds().height(), bottomOffset) + 1;
  Path path;
  path.moveTo({0, y});
  path.lineTo({layer->frame().width(), y});
  if (!initialLayer_) return;
  GradientLayer& line = *initialLayer_;
  line.setStrokeColor(initialColor);
  line.setFillColor(std::nullopt);
  line.setLineWidth(initialThickness);
  line.setLineDashPhase(initialLineDashPhase);
  line.setLineDashPattern(initialLineDashPattern);
  line.setPath(path);
}

void PositiveNegativePlotter::draw(const platform::LayerRef& layer, double minValue, double maxValue,
                                   double bottomOffset) {
  if (!layer) return;
  calculatedPoints_.clear();
  if (strokeLayer_) strokeLayer_->remove();
  if (initialLayer_) initialLayer_->remove();
  // Written as negations so that a NaN bound is turned away too. The old layers are gone by now,
  // so a range that fails here leaves the graph empty.
  if (!(maxValue > 0) || !(minValue <= maxValue)) return;

  const Series all = data();
  takeDrawnData(all, layer->frame().width());
  Color colour = Color::system("blackColor");
  // The colour comes from the full snapshot, not from the thinned mData_, so thinning cannot
  // change it. A NaN at the end fails both comparisons and stays black.
  if (!all.empty() && all.back()) {
    if (*all.back() > initial) colour = positive;
    if (*all.back() < initial) colour = negative;
  }
  strokeLayer_ = std::make_shared<GradientLayer>(layer, std::vector<Color>{colour, colour}, layer->bounds());
  const Color separator = Color::system("separatorColor");
  initialLayer_ = std::make_shared<GradientLayer>(layer, std::vector<Color>{separator, separator}, layer->bounds());
  drawBaseline(layer, minValue, maxValue, bottomOffset);
  drawLine(layer, minValue, maxValue, bottomOffset);
}

}  // namespace Vistel
