#pragma once
// Draws one series of a graph view as a straight polyline over a dashed
// horizontal baseline at a reference value (`initial`). The whole line takes
// one colour that tells where the series ended: `positive` when the newest
// value lies above the baseline, `negative` below, black when it equals it or
// is missing. Line and baseline are gradient layers showing through the
// stroke of a path.
//
// Geometry is the graph view's flipped space (y = 0 at the top); with
// B = height - bottomOffset - lineWidth a value v lies at
// B - (v - min) / (max - min) x B, a missing or NaN value at B. A flat range
// puts every value at the minimum; no coordinate runs off to infinity.
// setData may be called from any thread (the draw works on a snapshot);
// everything else runs on the main thread.

#include <memory>
#include <optional>
#include <vector>

#include "Vistel/Graphs/GradientLayer.h"
#include "Vistel/Graphs/PlotterInterfaces.h"
#include "Vistel/Graphs/PlotterSupport.h"
#include "Vistel/Graphs/StraightLinePlotter.h"
#include "platform/core/Color.h"
#include "platform/ui/Layer.h"

namespace Vistel {

class PositiveNegativePlotter : public ThinningPlotterBase {
 public:
  PositiveNegativePlotter(platform::Color positive, platform::Color negative);

  // IDataPlotter.
  // Without a layer nothing happens (the previous drawing stays).
  void draw(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset) override;
  void remove() override;

  // State of the last draw.
  const std::shared_ptr<GradientLayer>& strokeLayer() const { return strokeLayer_; }
  const std::shared_ptr<GradientLayer>& initialLayer() const { return initialLayer_; }
  const std::vector<platform::Point>& calculatedPoints() const { return calculatedPoints_; }

  // Settings: stored only, they show at the next draw (drawNilMode asks for
  // a redraw).
  platform::Color positive;
  platform::Color negative;
  double lineDashPhase = 0;
  std::optional<std::vector<double>> lineDashPattern;
  double lineWidth;  // four device pixels at first
  platform::ShapeLayer::LineJoin lineJoin = platform::ShapeLayer::LineJoin::Miter;
  platform::Point strokeStartPoint{0.5, 0.0};
  platform::Point strokeEndPoint{0.5, 1.0};
  platform::Color strokeColor;               // the line's mask colour
  platform::Point fillStartPoint{0.5, 0.0};  // for the caller
  platform::Point fillEndPoint{0.5, 1.0};    // for the caller
  double initial = 0;                        // the baseline's value
  double initialThickness;                   // two device pixels at first
  platform::Color initialColor;              // the baseline's mask colour
  double initialLineDashPhase = 2.0;
  std::vector<double> initialLineDashPattern{3.0, 3.0};
  double maxX = 100.0;  // for the caller

  DrawNilMode drawNilMode() const { return drawNilMode_; }
  void setDrawNilMode(DrawNilMode mode);

  double yPosition(std::optional<double> value, double minValue, double maxValue, double height,
                   double bottomOffset) const;
  // Draws the line through the values drawn (the draw's snapshot of the
  // data, thinned as ThinningPlotterBase says).
  void drawLine(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset);
  void drawBaseline(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset);

 private:
  std::shared_ptr<GradientLayer> strokeLayer_;
  std::shared_ptr<GradientLayer> initialLayer_;
  std::vector<platform::Point> calculatedPoints_;
  DrawNilMode drawNilMode_ = DrawNilMode::drawMinValue;
};

}  // namespace Vistel
