#pragma once
// Draws one series of a graph view as vertical bars, one per value, each a
// shape layer filled with a translucent version of one colour and stroked
// with the full colour. BarPlotterBase holds what the four bar plotters
// (this one, GradientBarPlotter, CapsulePlotter, MultiColorBarPlotter)
// share: the slots, the draw cycle and the grow animation.
//
// Layout, in the graph view's flipped space: n values share the host's
// width in slots of s = W / n; each bar is centred in its slot with a gap
// (the plotter's own) and rises from the baseline B = height - bottomOffset
// to value / max x B. A missing value, a value of 0 or below, a NaN value,
// or a maximum that is not a positive finite number gives the flat bar, one
// point high on the baseline; a value far above the maximum gives a bar at
// most a million plot heights tall. Bar widths never go negative. With more
// values than points of width, only the first value of each point gets a bar
// (the layer count stays bounded by the width); the entries of the others
// stay empty, so entries and values keep their indexes.
//
// Grow animation: with animationDuration set, bars are drawn flat until
// animate() grows them (a "path" animation from the flat bar to the full
// one, kept when it ends); later draws show full bars at once.
//
// setData may be called from any thread; the draw takes a snapshot of the
// data and the animation grows the bars of that snapshot. Everything else
// runs on the main thread.

#include <memory>
#include <optional>
#include <vector>

#include "Vistel/Graphs/PlotterInterfaces.h"
#include "Vistel/Graphs/PlotterSupport.h"
#include "platform/core/Color.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"

namespace Vistel {

class BarPlotterBase : public PlotterBase, public IAnimatable {
 public:
  // IDataPlotter.
  // Replaces the bars; minValue is not used (bars start at the baseline).
  void draw(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset) override;
  void remove() override;

  // IAnimatable: grows the bars of the last draw to the maximum, once.
  void animate(const platform::LayerRef& layer, double maxValue, double bottomOffset) override;

  bool alreadyAnimated() const { return alreadyAnimated_; }
  // The values of the last draw.
  const Series& drawnData() const { return drawn_; }

  std::optional<double> animationDuration;  // seconds
  std::optional<platform::TimingFunction::Kind> timingFunction;

  // The outline of the bar at the index of the drawn values; an absent
  // maximum asks for the flat bar.
  virtual platform::Path barPath(const platform::LayerRef& layer, std::size_t index, std::optional<double> maxValue,
                                 double bottomOffset) const = 0;

 protected:
  struct Bar {
    std::shared_ptr<platform::ShapeLayer> shape;  // the outline that grows
    platform::LayerRef shown;                     // what joins the host
  };
  // One bar's layers, or none.
  virtual std::optional<Bar> makeBar(const platform::LayerRef& layer, std::size_t index, std::optional<double> maxValue,
                                     double bottomOffset) const = 0;

  double slotWidth(const platform::LayerRef& layer) const;
  // The rectangle of the bar at the index with this gap between bars: centred
  // in its slot, rising from the baseline (flat: one point high).
  platform::Rect barRect(const platform::LayerRef& layer, std::size_t index, std::optional<double> maxValue,
                         double bottomOffset, double gap) const;

  const std::vector<std::optional<Bar>>& bars() const { return bars_; }
  // The growing outline of every bar, one entry per value (empty: no bar).
  std::vector<std::shared_ptr<platform::ShapeLayer>> shapeLayers() const;
  void setAlreadyAnimated(bool on) { alreadyAnimated_ = on; }
  void removeBars();

 private:
  Series drawn_;
  std::vector<std::optional<Bar>> bars_;
  bool alreadyAnimated_ = false;
};

class BarPlotter : public BarPlotterBase {
 public:
  explicit BarPlotter(platform::Color color);

  // The bar layers of the last draw, one entry per value (empty where no bar
  // was made: a value of exactly 0, or one sampled out).
  std::vector<std::shared_ptr<platform::ShapeLayer>> barLayers() const { return shapeLayers(); }
  // The next draw shows full bars, without animation.
  void skipAnimation() { setAlreadyAnimated(true); }

  double fillAlpha = 0.75;
  platform::Color color;  // stroke; the fill at fillAlpha
  double lineWidth;       // two device pixels at first

  // Gap of a fifth of the slot, half of it at each outer edge.
  platform::Path barPath(const platform::LayerRef& layer, std::size_t index, std::optional<double> maxValue,
                         double bottomOffset) const override;

 protected:
  std::optional<Bar> makeBar(const platform::LayerRef& layer, std::size_t index, std::optional<double> maxValue,
                             double bottomOffset) const override;
};

}  // namespace Vistel
