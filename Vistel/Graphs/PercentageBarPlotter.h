#pragma once
// A plotter that draws no series: it marks a horizontal span of a graph view,
// from `start` to `end` (fractions of the width), as a translucent band over
// the plot's whole height. It ignores the values, the range and the bottom
// offset; setData only asks the graph to redraw. The one band layer moves
// from draw to draw. Drawing runs on the main thread; setData may come from
// any thread.

#include <memory>

#include "Vistel/Graphs/PlotterInterfaces.h"
#include "Vistel/Graphs/PlotterSupport.h"
#include "platform/core/Color.h"
#include "platform/ui/Layer.h"

namespace Vistel {

class PercentageBarPlotter : public PlotterBase {
 public:
  explicit PercentageBarPlotter(platform::Color color);

  // IDataPlotter.
  // Leaves the data as it is and asks the graph to redraw.
  void setData(Series values) override;
  void draw(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset) override;
  void remove() override;

  const std::shared_ptr<platform::ShapeLayer>& barLayer() const { return barLayer_; }
  // The kept data, changed only here.
  void assignData(Series values) { state().store(std::move(values)); }

  double minDelta = 0.001;  // narrowest band drawn, as a fraction of the width
  double fillAlpha = 0.75;
  platform::Color color;  // stroke; the fill at fillAlpha
  double lineWidth;       // two device pixels at first
  double start = 0;       // left edge as a fraction of the width
  double end = 0;         // right edge as a fraction of the width

  // Without a layer nothing changes; a band narrower than minDelta, reversed
  // or not a finite span is hidden. The edges stay within one width beyond
  // either side of the plot.
  void drawBand(const platform::LayerRef& layer);

 private:
  std::shared_ptr<platform::ShapeLayer> barLayer_ = platform::ShapeLayer::make();
};

}  // namespace Vistel
