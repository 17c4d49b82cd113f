/*
 * Works out two rows of bars as a list of drawing steps, using only the fields and the view's
 * bounds. drawing builds the list and draw replays it into the context. A tracking area sets and
 * clears mouseEntered_ through its redisplaying setter, and the next pass then starts the bars and
 * the middle line at mouseOffset_ instead of 0, which frees the margin for the labels.
 */
#include "Vistel/Graphs/SeparatedBarGraph.h"

#include <cmath>

#include "Vistel/Graphs/GraphMath.h"
#include "Vistel/Look/Modes.h"

namespace Vistel {
namespace {

using platform::Color;
using platform::Path;
using platform::Rect;

}  // namespace

SeparatedBarGraph::SeparatedBarGraph(const Rect& frame) : platform::View(frame) { installTrackingArea(); }

VISTEL_REDISPLAYING_SETTER(SeparatedBarGraph, double, setMaxTop, maxTop_)
VISTEL_REDISPLAYING_SETTER(SeparatedBarGraph, double, setMaxBottom, maxBottom_)
VISTEL_REDISPLAYING_SETTER(SeparatedBarGraph, bool, setMouseEntered, mouseEntered_)
VISTEL_REDISPLAYING_SETTER(SeparatedBarGraph, double, setMouseOffset, mouseOffset_)
VISTEL_REDISPLAYING_SETTER(SeparatedBarGraph, std::vector<double>, setDataTop, dataTop_)
VISTEL_REDISPLAYING_SETTER(SeparatedBarGraph, std::vector<double>, setDataBottom, dataBottom_)
VISTEL_REDISPLAYING_SETTER(SeparatedBarGraph, Color, setUpperColor, upperColor_)
VISTEL_REDISPLAYING_SETTER(SeparatedBarGraph, Color, setLowerColor, lowerColor_)
VISTEL_REDISPLAYING_SETTER(SeparatedBarGraph, double, setColorAlpha, colorAlpha_)
VISTEL_REDISPLAYING_SETTER(SeparatedBarGraph, std::vector<std::string>, setLegendLabelsY, legendLabelsY_)

void SeparatedBarGraph::installTrackingArea() {
  // Without taking the old area away first, each change of size would leave one more registered,
  // with bounds that no longer fit.
  if (area_) removeTrackingArea(*area_);
  area_ = addTrackingArea(bounds(), platform::TrackMouseEnteredAndExited | platform::TrackActiveAlways);
}

// The area follows every change of size.
void SeparatedBarGraph::updateTrackingAreas() {
  if (area_) installTrackingArea();
}

void SeparatedBarGraph::mouseEntered(const platform::MouseEvent&) { setMouseEntered(true); }
void SeparatedBarGraph::mouseExited(const platform::MouseEvent&) { setMouseEntered(false); }

void SeparatedBarGraph::drawGrid(DrawList& list) const {
  if (!mouseEntered_) return;
  const double w = bounds().width(), h = bounds().height();
  Path grid;
  for (double y : {trunc(0.75 * h) - 0.25, h - 0.25, trunc(0.25 * h) - 0.25, 0.25}) {
    grid.moveTo({mouseOffset_, y});
    grid.lineTo({w, y});
    // The whole path is stroked after each line is added.
    list.stroke(grid, Color::system("separatorColor"), 0.5);
  }
}

void SeparatedBarGraph::drawMiddleLine(DrawList& list) const {
  const double xs = mouseEntered_ ? mouseOffset_ : 0;
  const double mid = bounds().height() / 2;
  Path line;
  line.moveTo({xs, mid - 0.5});
  line.lineTo({bounds().width(), mid - 0.5});
  list.stroke(std::move(line), Color::system("separatorColor"), 1.0);
}

void SeparatedBarGraph::drawBars(const std::vector<double>& values, double max, const Color& color, bool upper,
                                 DrawList& list) const {
  const std::size_t n = values.size();
  // A scale of 0 (or not finite) has no heights to give: no bars.
  if (n == 0 || max == 0 || !std::isfinite(max)) return;
  const double xs = mouseEntered_ ? mouseOffset_ : 0;
  const double mid = bounds().height() / 2;
  // The n bars and the n - 1 gaps of 2 points fill the width exactly. Width 200 with ten bars
  // gives (200 - 18) / 10 = 18.2, and the last bar ends at 9 x 20.2 + 18.2 = 200; a margin of 64
  // narrows the bars to 11.8 and they still end at 200.
  const double barWidth = (bounds().width() - 2 * double(n - 1) - xs) / double(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = values[i];
    // A skipped value keeps its slot empty, since x is taken from the index and not from a running
    // position.
    if (v == 0 || !std::isfinite(v)) continue;
    const double x = xs + double(i) * (barWidth + 2);
    // With max 2048 and a height of 100, a value of 512 gives 0.25 x 50 = 12.5: an upper bar spans
    // 50 to 62.5, a lower one 49.75 down to 37.5.
    const double hv = boundedFraction(v, max) * mid;
    // Upper bars stand on the middle, lower ones hang a quarter point below it.
    const double base = upper ? mid : mid - 0.25;
    const double top = upper ? mid + hv : mid - hv;
    const double start = upper ? top : base;
    const double turn = upper ? base : top;
    list.bar(polyline({{x, start}, {x + barWidth, start}, {x + barWidth, turn}, {x, turn}, {x, start}}), color, 0.5,
             colorAlpha_);
  }
}

void SeparatedBarGraph::drawUpperBars(DrawList& list) const { drawBars(dataTop_, maxTop_, upperColor_, true, list); }

void SeparatedBarGraph::drawLowerBars(DrawList& list) const {
  drawBars(dataBottom_, maxBottom_, lowerColor_, false, list);
}

void SeparatedBarGraph::drawLegends(DrawList& list) const {
  // The loop below reads exactly five labels, so a list of another length draws none.
  if (!mouseEntered_ || legendLabelsY_.size() != 5) return;
  const double h = bounds().height();
  const auto attributes =
      TextUtilities::attributes(platform::TextAlignment::Center, Color::system("labelColor"), false, 9);
  // Follows the order of the labels, not their order on screen: a height of 100 gives 91, 71, 46,
  // 1 and 21.
  const double ys[] = {h - 9, trunc(0.75 * h) - 4, h / 2 - 4, 1, trunc(0.25 * h) - 4};
  for (std::size_t k = 0; k < 5; ++k) {
    list.text(legendLabelsY_[k], Rect::make(3, ys[k], mouseOffset_ - 3, 10), attributes);
  }
}

DrawList SeparatedBarGraph::drawing() const {
  DrawList list;
  // Later steps paint over earlier ones, so the middle line must follow the bars to stay visible
  // where they meet.
  drawGrid(list);
  drawUpperBars(list);
  drawLowerBars(list);
  drawMiddleLine(list);
  if (mouseEntered_) drawLegends(list);
  return list;
}

void SeparatedBarGraph::draw(platform::GraphicsContext& context, const Rect&) { drawing().replay(context); }

}  // namespace Vistel
