/*
 * Keeps one value range for a list of plotters and hands it, with the host layer and the height of
 * the free band at the bottom, to each plotter's draw. Notifications enter through Link, which
 * moves calls from other threads to the main run loop; dataChanged may then recompute the maximum,
 * and queueDraw posts the draw. redraw works at once instead and rebuilds the grid, plotters, axis
 * and labels in that order. Tick marks are outside redraw and follow setAxisX. Setters of the
 * range and the options draw nothing, so a redraw has to come after them.
 */
#include "Vistel/Graphs/GraphView.h"

#include <fmt/format.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "Baselith/DataProvider/ArrayHelpers.h"
#include "Vistel/Look/Constants.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "platform/core/RunLoop.h"

namespace Vistel {
namespace {

using platform::Color;
using platform::Path;
using platform::Point;

// Without a main run loop every thread counts as the main one, so Link then calls the view
// directly instead of posting.
bool onMainThread() { return !platform::hasMainRunLoop() || platform::mainRunLoop().isLoopThread(); }

// A rate as the unsigned 64-bit number the unit tables take: negative and NaN
// give 0, anything from 2^64 up the largest number.
std::uint64_t rateOf(double value) {
  if (!(value > 0)) return 0;
  // Tested before the cast, because converting a double outside the target's range is undefined
  // behaviour in C++.
  if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

}  // namespace

// The delegate the plotters hold. Calls on the main thread go straight to the
// view; calls from another thread are handed to the main thread whole, so
// the range, the unit and the drawing are only ever touched there.
class GraphView::Link final : public PlotterDelegate, public std::enable_shared_from_this<Link> {
 public:
  explicit Link(GraphView* view) : view_(view) {}
  void cut() { view_ = nullptr; }
  GraphView* view() const { return view_; }

  void redrawPlotter(IDataPlotter& plotter) override { forward(plotter, false); }
  void dataChanged(IDataPlotter& plotter) override { forward(plotter, true); }

 private:
  void forward(IDataPlotter& plotter, bool newData) {
    if (onMainThread()) {
      if (!view_) return;
      newData ? view_->dataChanged(plotter) : view_->redrawPlotter(plotter);
      return;
    }
    // Only the address crosses threads. It is compared, not dereferenced, and findPlotter turns it
    // into an owning pointer on the main thread, so a plotter that has left the view in the
    // meantime is skipped.
    const IDataPlotter* key = &plotter;
    platform::mainRunLoop().post([self = shared_from_this(), key, newData] {
      GraphView* view = self->view_;
      if (!view) return;
      auto found = view->findPlotter(key);
      if (!found) return;
      newData ? view->dataChanged(*found) : view->redrawPlotter(*found);
    });
  }

  GraphView* view_;  // read and cut on the main thread only
};

// Virtual calls made by redraw, such as isFlipped, resolve to this class while its constructor
// runs, so a subclass's override takes effect from the next redraw.
GraphView::GraphView(const platform::Rect& frame) : platform::View(frame), link_(std::make_shared<Link>(this)) {
  redraw();
}

// Cuts the link before the fields are destroyed, so plotters and posted tasks that still hold it
// find no view.
GraphView::~GraphView() { link_->cut(); }

std::shared_ptr<PlotterDelegate> GraphView::plotterDelegate() const { return link_; }

std::shared_ptr<IDataPlotter> GraphView::plotterAt(std::size_t index) const {
  return index < plotters_.size() ? plotters_[index] : nullptr;
}

std::shared_ptr<IDataPlotter> GraphView::findPlotter(const IDataPlotter* plotter) const {
  for (const auto& p : plotters_) {
    if (p.get() == plotter) return p;
  }
  return nullptr;
}

void GraphView::setReverseCoordinates(bool on) {
  reverseCoordinates_ = on;
  layout();
}

void GraphView::setLabelsEnabled(bool on) {
  isLabelsEnabled_ = on;
  redraw();
}

void GraphView::setAxisX(std::shared_ptr<IAxis> axis) {
  // The new axis is stored before the old one is removed and the grid drawn, since bottomOffset
  // reads axisX_ and the grid's height follows from it. Passing the current axis again removes it
  // and draws it anew.
  std::shared_ptr<IAxis> previous = std::move(axisX_);
  axisX_ = std::move(axis);
  if (previous) previous->remove();
  drawGrid();
  if (axisX_) axisX_->draw(layer(), gridOptions_.gridLineWidth);
  drawTickMarks();
  redraw();
}

double GraphView::bottomOffset() const {
  if (axisX_) return axisX_->height();
  return tickOptions_.showTickMarks && tickOptions_.numberOfTicks > 0 ? 4 : 0;
}

// The minimum is pinned to 0 by useZeroAsMin_, by ScaleMode::none and by a value that is zero or
// not finite. Otherwise it lands about one step under the value: with a step of 10, 47 gives 10 *
// round(3.7) = 40 and 42 gives 30. Changing the flag or the mode later leaves the stored minimum
// as it is until the next call.
void GraphView::setMinValue(double value) {
  if (value == 0 || !std::isfinite(value) || scaleMode_ == ScaleMode::none || useZeroAsMin_) {
    mMinValue_ = 0;
    return;
  }
  const double step = rawValue(scaleMode_);
  // Whole steps, counted in floating point: a huge value stays finite.
  mMinValue_ = step * std::round((value - step) / step);
}

// The order of the tests sets their priority. ScaleMode::none takes the value as it is and leaves
// unit_ alone; next, zero and non-finite values become 100; then the speed modes keep the exact
// value and pick its unit. What remains is rounded to a step beyond the value: with a step of 10,
// 47 gives 10 * round(5.7) = 60 and 42 gives 50.
void GraphView::setMaxValue(double value) {
  if (scaleMode_ == ScaleMode::none) {
    mMaxValue_ = value;
    return;
  }
  if (value == 0 || !std::isfinite(value)) {
    mMaxValue_ = 100;
    return;
  }
  if (autoGraphMode_ != AutoGraphMode::none) {
    // The unit of the maximum label: the same scaled rate its number comes from.
    unit_ = Utilities::speedUnit(rateOf(value * autoGraphModeTextScale_), autoGraphMode_ == AutoGraphMode::bitSpeed);
    mMaxValue_ = value;
    return;
  }
  const double step = rawValue(scaleMode_);
  mMaxValue_ = step * std::round((value + step) / step);
}

void GraphView::calculateMax() {
  // The smallest positive normal double, not 0, so without positive data the fallback to 100 in
  // setMaxValue is not taken; in a stepped mode with a step of 10 the maximum is then 10. Missing
  // values and NaN fail the test below and are skipped.
  double largest = DBL_MIN;
  for (const auto& plotter : plotters_) {
    for (const auto& value : plotter->data()) {
      if (value && *value > largest) largest = *value;
    }
  }
  setMaxValue(largest);
}

std::string GraphView::valueLabelText(double value) const {
  const double scaled = value * autoGraphModeTextScale_;
  double number = scaled;
  std::string unit = unit_;
  if (autoGraphMode_ != AutoGraphMode::none) {
    // Number and unit both from this label's own scaled rate.
    const bool bits = autoGraphMode_ == AutoGraphMode::bitSpeed;
    const std::uint64_t rate = rateOf(scaled);
    // The rate goes in without the factor 8, and the bits flag tells the unit functions which kind
    // is wanted. For 1000 at text scale 1 in bit mode, the number is 8000 divided by the divisor
    // found for rate 1000.
    number = (bits ? value * 8 * autoGraphModeTextScale_ : scaled) / Utilities::speedDivisor(rate, bits);
    unit = Utilities::speedUnit(rate, bits);
  }
  return fmt::format("{:.0f} {}", number, unit);
}

void GraphView::addPlotter(std::shared_ptr<IDataPlotter> plotter) {
  if (!plotter) return;
  // Listed before the notification, because queueDraw ignores a plotter the view does not hold and
  // calculateMax reads only listed ones. A plotter added twice is listed and drawn twice.
  plotters_.push_back(plotter);
  plotters_.back()->setDelegate(link_);
  if (!plotter->data().empty()) {
    dataChanged(*plotter);
  } else {
    plotter->draw(layer(), mMinValue_, mMaxValue_, bottomOffset());
  }
}

void GraphView::removeAllPlotters() {
  // The list is emptied first, so a plotter that calls back from remove() is no longer found and
  // queues no draw.
  auto plotters = std::move(plotters_);
  plotters_.clear();
  for (const auto& plotter : plotters) plotter->remove();
}

void GraphView::animate() {
  for (const auto& plotter : plotters_) {
    if (auto* animatable = dynamic_cast<IAnimatable*>(plotter.get())) {
      animatable->animate(layer(), mMaxValue_, bottomOffset());
    }
  }
}

void GraphView::dataChanged(IDataPlotter& plotter) {
  if (autoCalculateMax_) calculateMax();
  queueDraw(plotter);
}

void GraphView::redrawPlotter(IDataPlotter& plotter) { queueDraw(plotter); }

void GraphView::queueDraw(IDataPlotter& plotter) {
  // The owning pointer goes into the task and keeps the plotter alive until the task runs.
  auto held = findPlotter(&plotter);
  if (!held) return;
  // The draw runs later with the range current then; it does nothing once
  // the view is gone or the plotter has left it.
  platform::mainRunLoop().post([link = link_, held] {
    GraphView* view = link->view();
    if (!view || !view->findPlotter(held.get())) return;
    held->draw(view->layer(), view->mMinValue_, view->mMaxValue_, view->bottomOffset());
  });
}

void GraphView::redraw() {
  // Comes first because the next two lines use layer() without testing it.
  setWantsLayer(true);
  layer()->setMasksToBounds(true);
  layer()->setGeometryFlipped(isFlipped());
  drawPlotters();
  drawValueLabels();
}

void GraphView::drawPlotters() {
  drawGrid();
  const double offset = bottomOffset();
  for (const auto& plotter : plotters_) plotter->draw(layer(), mMinValue_, mMaxValue_, offset);
  if (axisX_) axisX_->draw(layer(), gridOptions_.gridLineWidth);
}

void GraphView::drawGrid() {
  // Both layers are reused and taken out before the early return, so switching every line off also
  // clears the old grid.
  gridLayer_->removeFromSuperlayer();
  bottomLineLayer_->removeFromSuperlayer();
  const GridOptions& o = gridOptions_;
  if (!o.drawTopLine && !o.drawBottomLine && o.verticalSegments == 0 && o.horizontalSegments == 0) return;
  if (!layer()) return;

  const double w = o.gridLineWidth;
  const double width = bounds().width();
  const double plotHeight = bounds().height() - bottomOffset();
  const double scale = mainScaleFactor();

  gridLayer_->setStrokeColor(o.color);
  gridLayer_->setLineWidth(w);
  gridLayer_->setFillColor(std::nullopt);
  gridLayer_->setContentsScale(scale);
  gridLayer_->setLineDashPhase(o.lineDashPhase);
  gridLayer_->setLineDashPattern(o.lineDashPattern.value_or(std::vector<double>{}));

  Path grid;
  if (o.drawTopLine) {
    // A stroke is centred on its path, so half the line width keeps the whole line inside the
    // view, whose layer clips at its bounds.
    grid.moveTo({0, w / 2});
    grid.lineTo({width, w / 2});
  }
  if (o.drawBottomLine) {
    bottomLineLayer_->setStrokeColor(o.color);
    bottomLineLayer_->setLineWidth(w);
    bottomLineLayer_->setFillColor(std::nullopt);
    bottomLineLayer_->setContentsScale(scale);
    // A layer of its own keeps this line solid while the dash pattern applies to the rest of the
    // grid, the top line included.
    bottomLineLayer_->setLineDashPattern({});
    Path bottom;
    bottom.moveTo({0, plotHeight - w / 2});
    bottom.lineTo({width, plotHeight - w / 2});
    bottomLineLayer_->setPath(cgPath(bottom));
    layer()->addSublayer(bottomLineLayer_);
  }
  const int rows = o.horizontalSegments;
  // Starting at 1 leaves out the outer edges, so 0 or 1 segments add no line. Four rows on a plot
  // height of 200 with line width 1 give y = 49.5, 99.5 and 149.5.
  for (int i = 1; i < rows; ++i) {
    const double y = plotHeight / rows * i - w / 2;
    grid.moveTo({0, y});
    grid.lineTo({width, y});
  }
  const int columns = o.verticalSegments;
  for (int i = 1; i < columns; ++i) {
    const double x = i * width / columns;
    grid.moveTo({x, 0});
    grid.lineTo({x, plotHeight});
  }
  gridLayer_->setPath(cgPath(grid));
  layer()->addSublayer(gridLayer_);
}

void GraphView::drawTickMarks() {
  if (largeTickLayer_) largeTickLayer_->remove();
  if (smallTickLayer_) smallTickLayer_->remove();
  const TickOptions& o = tickOptions_;
  const double offset = bottomOffset();
  // Without an axis, visible ticks make the offset 4, so an offset of 0 at this test means an axis
  // of height 0.
  if (!o.showTickMarks || o.numberOfTicks <= 0 || offset == 0 || !layer()) return;

  largeTickLayer_ = std::make_shared<GradientLayer>(layer(), o.fillColors, bounds());
  if (o.enableSmallTicks) {
    smallTickLayer_ =
        std::make_shared<GradientLayer>(layer(), std::vector<Color>{Color::system("separatorColor")}, bounds());
  }
  const int n = o.numberOfTicks;
  const double width = bounds().width();
  const double y = bounds().height() - offset;
  // The outer ticks belong to the two edges, so n ticks leave n - 1 gaps: 5 ticks on a width of
  // 400 are 100 apart.
  const double spacing = n > 1 ? width / (n - 1) : 0;
  // One tick has no neighbour whose midpoint a small tick could mark.
  const bool smallTicks = o.enableSmallTicks && n > 1;
  Path large, small;
  for (int i = 0; i < n; ++i) {
    double x = i * spacing;
    // The end ticks move inward by their radius so that full circles show: with radius 2 those
    // five stand at 2, 100, 200, 300 and 398.
    if (i == 0) {
      x = o.largeRadius;
    } else if (i == n - 1) {
      x = width - o.largeRadius;
    }
    // moveTo starts a new subpath, so no line joins this circle to the previous one.
    large.moveTo({x, y});
    large.appendArc({x, y}, o.largeRadius, 0, 360);
    if (smallTicks) {
      // Halfway back to the previous tick: 50, 150, 250 and 350 in the same example. For i = 0 the
      // result is -50, left of the view.
      const double sx = (i - 0.5) * spacing;
      small.moveTo({sx, y});
      small.appendArc({sx, y}, o.smallRadius, 0, 360);
    }
  }
  auto paint = [](GradientLayer& ticks, const Path& path) {
    ticks.setStrokeColor(Color::system("clearColor"));
    ticks.setFillColor(Color::system("blackColor"));
    ticks.setLineWidth(0);
    ticks.setPath(path);
  };
  // The small layer was made above under the same flag, so the pointer is set; with a single tick
  // its path is empty.
  if (o.enableSmallTicks) paint(*smallTickLayer_, small);
  paint(*largeTickLayer_, large);
}

void GraphView::drawValueLabels() {
  // Done before the test, so that turning labels off clears the ones already shown.
  Baselith::removeAllLayers(textLayers_);
  if (!isLabelsEnabled_ || !layer()) return;
  const platform::Font& font = fontOptions_.font;
  const double size = font.pointSize;
  const double width = bounds().width();
  const double height = bounds().height();
  const double offset = bottomOffset();
  // A box 128 wide with a margin of 4: on a width of 300 it runs from 168 to 296.
  const double x = width - 128 - 4;
  auto measure = [&](const std::string& text) {
    return std::min(platform::textMeasurer().boundingSize(text, font, 128).height, 96.0);
  };
  const Color colour = Color::system(isDark(*this) ? "whiteColor" : "blackColor");
  auto add = [&](const std::string& text, double y) {
    auto label = platform::TextLayer::make();
    label->setFont(font);
    label->setFontSize(size);
    label->setForegroundColor(colour);
    label->setString(text);
    label->setContentsScale(mainScaleFactor());
    label->setFrame(platform::Rect::make(x, y, 128, size));
    label->setAlignmentMode(platform::TextLayer::Alignment::Right);
    label->setZPosition(512);
    layer()->addSublayer(label);
    textLayers_.push_back(std::move(label));
  };
  if (fontOptions_.showMinValue) {
    const std::string text = valueLabelText(mMinValue_);
    // Ends the text 4 above the plot's lower edge: height 200, offset 20 and text height 16 give y
    // = 160, and 160 + 16 = 176 against an edge at 180.
    add(text, height - offset - 4 - measure(text));
  }
  if (fontOptions_.showHalfValue) {
    const std::string text = valueLabelText(mMinValue_ + (mMaxValue_ - mMinValue_) * 0.5);
    // Centres the text on the plot without the bottom band: the same numbers give 100 - 10 - 8 =
    // 82, so its middle is at 90.
    add(text, height * 0.5 - offset * 0.5 - measure(text) * 0.5);
  }
  if (fontOptions_.showMaxValue) add(valueLabelText(mMaxValue_), 4);
}

void GraphView::layout() {
  platform::View::layout();
  redraw();
}

void GraphView::viewDidChangeEffectiveAppearance() { redraw(); }

// A null superview means the view is being taken out. Plotters and axis are then dropped, not just
// hidden, so a view that is put back needs them added again. The axis gets remove() here and once
// more inside setAxisX, so it has to accept a second call.
void GraphView::viewWillMoveToSuperview(platform::View* newSuperview) {
  if (newSuperview) return;
  removeAllPlotters();
  if (axisX_) axisX_->remove();
  setAxisX(nullptr);
}

}  // namespace Vistel
