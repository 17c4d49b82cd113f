#pragma once
// Pieces the plotters and axes share: their data and delegate kept under a
// lock (data may be set from any thread; drawing works on a snapshot),
// thinning of a series to a width, gradient lines and areas, join markers,
// filled shapes, and the axes' text labels.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Vistel/Graphs/GradientLayer.h"
#include "Vistel/Graphs/PlotterInterfaces.h"
#include "platform/core/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"

namespace Vistel {

// A plotter's values and delegate. Every call is safe from any thread.
class PlotterState {
 public:
  Series data() const {
    std::lock_guard lock(mutex_);
    return data_;
  }
  std::shared_ptr<PlotterDelegate> delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_;
  }
  void setDelegate(std::shared_ptr<PlotterDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
  }
  // Replaces the values; returns the delegate to tell (outside the lock).
  std::shared_ptr<PlotterDelegate> store(Series values) {
    std::lock_guard lock(mutex_);
    data_ = std::move(values);
    return delegate_;
  }
  // Stores the values and tells the delegate, when there is one.
  void setData(IDataPlotter& plotter, Series values) {
    if (auto d = store(std::move(values))) d->dataChanged(plotter);
  }
  // Asks the delegate, when there is one, to draw the plotter again.
  void askRedraw(IDataPlotter& plotter) const {
    if (auto d = delegate()) d->redrawPlotter(plotter);
  }
  // No delegate, no values.
  void detach() {
    std::lock_guard lock(mutex_);
    delegate_.reset();
    data_.clear();
  }

 private:
  mutable std::mutex mutex_;
  Series data_;
  std::shared_ptr<PlotterDelegate> delegate_;
};

// A plotter whose values and delegate live in a PlotterState: the data and
// delegate accessors and setData (store, then tell the delegate).
class PlotterBase : public IDataPlotter {
 public:
  Series data() const override { return state_.data(); }
  std::shared_ptr<PlotterDelegate> delegate() const override { return state_.delegate(); }
  void setDelegate(std::shared_ptr<PlotterDelegate> delegate) override { state_.setDelegate(std::move(delegate)); }
  void setData(Series values) override { state_.setData(*this, std::move(values)); }

 protected:
  PlotterState& state() { return state_; }
  const PlotterState& state() const { return state_; }

 private:
  PlotterState state_;
};

// A plotter that draws a line through its values and thins them to the
// width when asked. Each draw takes one snapshot of the data (setData may
// run on another thread meanwhile) and draws that, thinned (thinnedSeries)
// to the host layer's frame width when truncateData is set and truncated is
// not; the live data is never thinned.
class ThinningPlotterBase : public PlotterBase {
 public:
  // The values of the last draw: the snapshot or its thinned copy.
  const Series& drawnData() const { return mData_; }
  // Set, thinning is skipped; nothing here sets it.
  bool truncated() const { return truncated_; }
  void resetTruncation() { truncated_ = false; }

  // Settings: stored only, they show at the next draw.
  bool truncateData = false;
  double minimumDistance = 5.0;  // points of width per value kept

 protected:
  // Keeps the draw's snapshot of the data as the values drawn, thinned to
  // the width as above.
  void takeDrawnData(Series snapshot, double width);

  Series mData_;
  bool truncated_ = false;
};

// The values kept when a series is thinned to one value per
// minimumDistance points of the width: with n values and m = width /
// minimumDistance (whole) places, every (n / m)-th value from the first, m of
// them, when n > m; all values otherwise. No place (a width narrower than the
// distance) keeps none; a distance of 0 or below, or a count that is not a
// finite number, keeps every value.
Series thinnedSeries(const Series& all, double width, double minimumDistance);

// A shape layer covering the host's bounds that fills the path with the
// colour, without outline.
std::shared_ptr<platform::ShapeLayer> makeFilledLayer(const platform::LayerRef& host, const platform::Color& color,
                                                      const platform::Path& path);

// How a gradient line is stroked.
struct LineLook {
  platform::Color strokeColor;
  double lineWidth = 1;
  platform::ShapeLayer::LineJoin lineJoin = platform::ShapeLayer::LineJoin::Miter;
  double lineDashPhase = 0;
  std::optional<std::vector<double>> lineDashPattern;
  platform::Point startPoint{0.5, 0.0};
  platform::Point endPoint{0.5, 1.0};
};
// Strokes the path through the gradient (no fill); assigned in this order:
// stroke colour, no fill, path, width, join, dash phase and pattern, gradient
// points.
void paintLine(GradientLayer& line, const platform::Path& path, const LineLook& look);
// Fills the path with the gradient (no outline), then its gradient points.
void paintArea(GradientLayer& area, const platform::Path& path, platform::Point start, platform::Point end);
// Closes a line's path down to the baseline, lineWidth past both side edges.
void closeToBaseline(platform::Path& path, platform::Size host, double lineWidth, double bottomOffset);

// A join marker: a filled circle of the radius around the point, in the
// colour the line's gradient (its bounds, colours and the gradient points)
// shows there.
std::shared_ptr<platform::ShapeLayer> makeJoinMarker(const platform::LayerRef& host, const GradientLayer& line,
                                                     platform::Point start, platform::Point end, platform::Point centre,
                                                     double radius);

// The size of a line of text in the font, no wider than the box (lines
// break at spaces) and no higher than it.
platform::Size measureText(const std::string& text, const platform::Font& font, platform::Size box);

// measureText with the sizes kept between the draws of one axis: measuring
// shapes the text, which costs more than painting it. Everything is
// forgotten when the font, the box or the text measurer changes, and when
// more texts than an axis shows have piled up. Main thread only.
class LabelSizes {
 public:
  platform::Size operator()(const std::string& text, const platform::Font& font, platform::Size box);

 private:
  const platform::TextMeasurer* measurer_ = nullptr;
  platform::Font font_;
  platform::Size box_;
  std::unordered_map<std::string, platform::Size> sizes_;
};

// A text label: the font at its size, the colour, the frame, the alignment,
// the main screen's scale, one line.
std::shared_ptr<platform::TextLayer> makeLabel(const std::string& text, const platform::Font& font,
                                               const platform::Color& color, const platform::Rect& frame,
                                               platform::TextLayer::Alignment alignment);

// Every how many items a label is made so that no more labels are made
// than there are points of width: 1 while they fit.
std::size_t labelStride(std::size_t count, double width);

}  // namespace Vistel
