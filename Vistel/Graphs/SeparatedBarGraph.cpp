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

#define VISTEL_REDRAWING_SETTER(Type, name, member) \
  void SeparatedBarGraph::name(Type value) {        \
    member = std::move(value);                      \
    setNeedsDisplay();                              \
  }

VISTEL_REDRAWING_SETTER(double, setMaxTop, maxTop_)
VISTEL_REDRAWING_SETTER(double, setMaxBottom, maxBottom_)
VISTEL_REDRAWING_SETTER(bool, setMouseEntered, mouseEntered_)
VISTEL_REDRAWING_SETTER(double, setMouseOffset, mouseOffset_)
VISTEL_REDRAWING_SETTER(std::vector<double>, setDataTop, dataTop_)
VISTEL_REDRAWING_SETTER(std::vector<double>, setDataBottom, dataBottom_)
VISTEL_REDRAWING_SETTER(Color, setUpperColor, upperColor_)
VISTEL_REDRAWING_SETTER(Color, setLowerColor, lowerColor_)
VISTEL_REDRAWING_SETTER(double, setColorAlpha, colorAlpha_)
VISTEL_REDRAWING_SETTER(std::vector<std::string>, setLegendLabelsY, legendLabelsY_)

#undef VISTEL_REDRAWING_SETTER

void SeparatedBarGraph::installTrackingArea() {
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
  const double barWidth = (bounds().width() - 2 * double(n - 1) - xs) / double(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = values[i];
    if (v == 0 || !std::isfinite(v)) continue;
    const double x = xs + double(i) * (barWidth + 2);
    const double hv = boundedFraction(v, max) * mid;
    Path bar;
    if (upper) {
      bar.moveTo({x, mid + hv});
      bar.lineTo({x + barWidth, mid + hv});
      bar.lineTo({x + barWidth, mid});
      bar.lineTo({x, mid});
      bar.lineTo({x, mid + hv});
    } else {
      bar.moveTo({x, mid - 0.25});
      bar.lineTo({x + barWidth, mid - 0.25});
      bar.lineTo({x + barWidth, mid - hv});
      bar.lineTo({x, mid - hv});
      bar.lineTo({x, mid - 0.25});
    }
    list.stroke(bar, color, 0.5);
    list.fill(std::move(bar), color.withAlpha(colorAlpha_));
  }
}

void SeparatedBarGraph::drawUpperBars(DrawList& list) const { drawBars(dataTop_, maxTop_, upperColor_, true, list); }

void SeparatedBarGraph::drawLowerBars(DrawList& list) const {
  drawBars(dataBottom_, maxBottom_, lowerColor_, false, list);
}

void SeparatedBarGraph::drawLegends(DrawList& list) const {
  if (!mouseEntered_ || legendLabelsY_.size() != 5) return;
  const double h = bounds().height();
  const auto attributes =
      TextUtilities::attributes(platform::TextAlignment::Center, Color::system("labelColor"), false, 9);
  const double ys[] = {h - 9, trunc(0.75 * h) - 4, h / 2 - 4, 1, trunc(0.25 * h) - 4};
  for (std::size_t k = 0; k < 5; ++k) {
    list.text(legendLabelsY_[k], Rect::make(3, ys[k], mouseOffset_ - 3, 10), attributes);
  }
}

DrawList SeparatedBarGraph::drawing() const {
  DrawList list;
  drawGrid(list);
  drawUpperBars(list);
  drawLowerBars(list);
  drawMiddleLine(list);
  if (mouseEntered_) drawLegends(list);
  return list;
}

void SeparatedBarGraph::draw(platform::GraphicsContext& context, const Rect&) { drawing().replay(context); }

}  // namespace Vistel
