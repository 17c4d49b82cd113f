#pragma once
// Draws one series of a graph view as a polyline: straight segments from
// value to value, an optional gradient area under it, optional circles at the
// joins, and a choice of what a missing value does (DrawNilMode): drawn at
// the minimum, the line ends there, or it ends and its last point is marked
// with two rings. Explicit (x, y) points may be drawn instead of the values.
// The straight sibling of CurvedLinePlotter: same layers, thinning, markers
// and draw cycle.
//
// Geometry is the graph view's flipped space: y = 0 at the top, the baseline
// at height - bottomOffset; with P = height - bottomOffset - lineWidth a
// value v lies at P - (v - min) / (max - min) x P. A flat range (maximum
// equal to the minimum) puts every value at the minimum; no value reaches a
// coordinate beyond a million plot heights. setData may be called from any
// thread (the draw works on a snapshot); everything else runs on the main
// thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vistel/Graphs/CurvedLinePlotter.h"
#include "Vistel/Graphs/GradientLayer.h"
#include "Vistel/Graphs/PlotterInterfaces.h"
#include "Vistel/Graphs/PlotterSupport.h"
#include "platform/core/Color.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"

namespace Vistel {

// What a missing value does to a line.
enum class DrawNilMode { drawMinValue, stop, stopAndHighlightPreviousValue };

class StraightLinePlotter : public LinePlotterBase {
 public:
  StraightLinePlotter() = default;
  explicit StraightLinePlotter(std::vector<platform::Color> colors);
  // colors keeps its default.
  StraightLinePlotter(platform::Color strokeColor, bool fillArea);

  // IDataPlotter. Without a layer nothing happens (the previous drawing
  // stays).
  void draw(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset) override;

  // Settings beside the line plotters' shared ones (markerLayers also holds
  // the highlight circles; strokeColor is their colour too).
  bool usePointColor = true;  // for the caller
  double innerMarkerRadius = 3.0;
  double outerMarkerRadius = 5.0;

  DrawNilMode drawNilMode() const { return drawNilMode_; }
  // Stores the mode and asks the delegate for a redraw.
  void setDrawNilMode(DrawNilMode mode);

  // The y of a value (absent and NaN: the minimum's height).
  double yPosition(std::optional<double> value, double minValue, double maxValue, platform::Size size,
                   double bottomOffset) const;
  void drawCircle(const platform::LayerRef& layer, const platform::Color& color, double radius, double x, double y);
  void drawPointsLine(const platform::LayerRef& layer, double maxValue, double bottomOffset);
  void drawDataLine(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset);
  void drawDataFill(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset);

 private:
  // The polyline through the drawn values, with markers and highlights; the
  // points go to calculatedPoints when asked. Absent when nothing is drawn.
  std::optional<platform::Path> dataPath(const platform::LayerRef& layer, double minValue, double maxValue,
                                         double bottomOffset, bool record);

  DrawNilMode drawNilMode_ = DrawNilMode::drawMinValue;
};

}  // namespace Vistel
