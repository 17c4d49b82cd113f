/*
 * Turns a series of integers into a list of drawing commands and replays that list when the view
 * is drawn. The chart height is the view's height less the top and bottom offsets, and one rounded
 * maximum scales both the value labels and the bars. Grid and value labels enter the list first,
 * then each bar with its label. Nothing is cached: every drawing recomputes the geometry from the
 * current fields.
 */
#include "Vistel/Graphs/BarGraph.h"

#include <algorithm>
#include <limits>

#include "Vistel/Graphs/GraphMath.h"
#include "Vistel/Look/Modes.h"

namespace Vistel {
namespace {

using platform::Color;
using platform::Path;
using platform::Rect;

platform::TextAttributes labelAttributes() {
  return TextUtilities::attributes(platform::TextAlignment::Left, Color::system("secondaryLabelColor"), true, 8.25);
}

}  // namespace

BarGraph::BarGraph(const Rect& frame) : platform::View(frame) {}

VISTEL_REDISPLAYING_SETTER(BarGraph, Color, setColor, color_)
VISTEL_REDISPLAYING_SETTER(BarGraph, double, setAlpha, alpha_)
VISTEL_REDISPLAYING_SETTER(BarGraph, double, setLineWidth, lineWidth_)
VISTEL_REDISPLAYING_SETTER(BarGraph, std::vector<std::int32_t>, setData, data_)

std::int32_t BarGraph::calculateMax() const {
  // Starting from 0 ignores negative values, and 64 bits leave room for rounding up near the
  // 32-bit limit. Examples: 250 gives 300, 300 gives 400, and 2147483647 would give 2147483700, so
  // it is capped.
  std::int64_t m = 0;
  for (std::int32_t v : data_) m = std::max<std::int64_t>(m, v);
  if (m == 0) return 100;
  return static_cast<std::int32_t>(
      std::min<std::int64_t>((m / 100 + 1) * 100, std::numeric_limits<std::int32_t>::max()));
}

// Bars move closer as values are added: 10 values give 19, and 48 values bring the gap to 0.
double BarGraph::gap() const { return 24 - double(data_.size()) / 2; }

double BarGraph::barWidth() const {
  const double n = double(data_.size());
  // Keeps the division below from running with no values. For a view 400 wide with left offset 48
  // and 10 values, the result is (400 - 48 - 3 - 9 * 19) / 10 = 17.8.
  if (n == 0) return 0;
  return (bounds().width() - leftOffset_ - 3 - (n - 1) * gap()) / n;
}

void BarGraph::drawGrid(double h, DrawList& list) const {
  const double l = leftOffset_, t = topOffset_, w = bounds().width(), lw = lineWidth_;
  Path grid;
  auto line = [&](double y) {
    grid.moveTo({l, y});
    grid.lineTo({w, y});
  };
  line(trunc(t) - 0.25);
  line(trunc(t + 0.25 * h) - lw / 2);
  line(trunc(t + 0.5 * h) + lw / 2);
  line(trunc(t + 0.75 * h) - lw / 2);
  line(t + h - lw / 2);
  grid.moveTo({l + lw / 2, trunc(t + h)});
  grid.lineTo({l + lw / 2, t});
  grid.moveTo({w - lw / 2, trunc(t + h)});
  grid.lineTo({w - lw / 2, t});
  list.stroke(std::move(grid), Color::system("separatorColor"), 0.5);
}

void BarGraph::drawLegends(std::int32_t max, double h, DrawList& list) const {
  const auto attributes = labelAttributes();
  const double t = topOffset_;
  list.text("0", Rect::make(4, bottomOffset_ - 5, 56, 12), attributes);
  list.text(std::to_string(max / 4), Rect::make(4, t + 0.25 * h - 4, 56, 10), attributes);
  list.text(std::to_string(max / 2), Rect::make(4, t + 0.5 * h - 4, 56, 10), attributes);
  // Dividing before multiplying keeps the product within 32 bits at the largest maximum; for a
  // multiple of 100 the quarter is exact.
  list.text(std::to_string((max / 4) * 3), Rect::make(4, t + 0.75 * h - 4, 56, 10), attributes);
  list.text(std::to_string(max), Rect::make(4, t + h - 4, 56, 10), attributes);
}

DrawList BarGraph::drawing() const {
  DrawList list;
  const double h = bounds().height() - topOffset_ - bottomOffset_;
  const std::int32_t max = calculateMax();
  drawGrid(h, list);
  drawLegends(max, h, list);
  const double c = barWidth();
  const double step = c + gap();
  const double half = lineWidth_ / 2;
  const double b = bottomOffset_;
  // Labels are indexed by bar, so they are drawn when the counts agree and left out entirely
  // otherwise.
  const bool labelled = labels_.size() == data_.size();
  const auto attributes = labelAttributes();
  for (std::size_t i = 0; i < data_.size(); ++i) {
    const double x0 = leftOffset_ + 1 + double(i) * step;
    const double left = trunc(x0) - half;
    const double right = trunc(x0 + c) - half;
    // The maximum is at least 100, so the division is sound. Example with h = 168, offset 16 and
    // line width 1: 150 of 200 gives 126 + 16 - 0.5 = 141.5.
    const double top = trunc(double(data_[i]) / max * h) + b - half;
    list.bar(polyline({{left, b}, {left, top}, {right, top}, {right, b}}), color_, lineWidth_, alpha_);
    if (labelled) {
      const double tw = platform::textMeasurer().lineSize(labels_[i], attributes.font).width;
      list.text(labels_[i], Rect::make(left + c / 2 - tw / 2, 3, tw < c ? c : 16, 12), attributes);
    }
  }
  return list;
}

void BarGraph::draw(platform::GraphicsContext& context, const Rect&) { drawing().replay(context); }

}  // namespace Vistel
