#pragma once
// Draws one series of a graph view as a smoothed line: each step from one
// value to the next is a pair of quadratic curves through the midpoint that
// leave and reach the points horizontally. Under the line it can paint the
// area down to the baseline. Line and area are gradients (GradientLayer), the
// line in `colors`, the area in `fillColors`; optional circles mark the
// joins. The values may be thinned to one per minimumDistance points of
// width, and explicit (x, y) points may be drawn instead of the values.
//
// Geometry is the graph view's flipped space: y = 0 at the top, the baseline
// at height - bottomOffset. setData may be called from any thread; drawing
// runs on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vistel/Graphs/GradientLayer.h"
#include "Vistel/Graphs/PlotterInterfaces.h"
#include "Vistel/Graphs/PlotterSupport.h"
#include "platform/core/Color.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"

namespace Vistel {

enum class LineJoinMarker { none, circle };

// What the curved and the straight line plotter share: the line and area
// gradients of the last draw, the join markers, thinning, explicit points and
// the settings of line and area.
class LinePlotterBase : public ThinningPlotterBase {
 public:
  // Takes the gradients and markers away, clears the delegate, the data, the
  // points and what the last draw computed.
  void remove() override;

  // State of the last draw.
  const std::shared_ptr<GradientLayer>& strokeLayer() const { return strokeLayer_; }
  const std::shared_ptr<GradientLayer>& fillLayer() const { return fillLayer_; }
  const std::vector<std::shared_ptr<platform::ShapeLayer>>& markerLayers() const { return markerLayers_; }
  const std::vector<platform::Point>& calculatedPoints() const { return calculatedPoints_; }

  // Settings: stored only, they show at the next draw (points notify).
  std::vector<platform::Color> colors;
  std::vector<platform::Color> fillColors;
  bool fillArea = true;
  double lineDashPhase = 0;
  std::optional<std::vector<double>> lineDashPattern;
  LineJoinMarker lineJoinMarker = LineJoinMarker::none;
  double lineJoinMarkerThickness = 3.0;  // radius of a circle marker
  double lineWidth;                      // four device pixels at first
  platform::ShapeLayer::LineJoin lineJoin = platform::ShapeLayer::LineJoin::Miter;
  platform::Point strokeStartPoint{0.5, 0.0};
  platform::Point strokeEndPoint{0.5, 1.0};
  std::optional<std::string> unit;  // for the caller
  double labelFactor = 1.0;         // for the caller
  platform::Point fillStartPoint{0.5, 0.0};
  platform::Point fillEndPoint{0.5, 1.0};
  platform::Color strokeColor;
  double maxX = 100.0;  // the x of `points` at the right edge

  // Explicit points in data units, drawn instead of the values when not
  // empty. Setting them asks the delegate for a redraw.
  const std::vector<platform::Point>& points() const { return points_; }
  void setPoints(std::vector<platform::Point> points);

  // A circle marker at a join, in the colour of the line's gradient there.
  void drawMarkers(const platform::LayerRef& layer, double x, double y);

 protected:
  LinePlotterBase();
  // Takes the last draw's gradients and markers away and forgets its points.
  void clearDrawing();
  // This draw's gradients for the host (nothing is added to it yet) and the
  // values drawn (takeDrawnData).
  void beginDrawing(const platform::LayerRef& layer);
  // Strokes the path through the line's gradient, with this plotter's look.
  void paintLine(const platform::Path& path);

  std::shared_ptr<GradientLayer> strokeLayer_;
  std::shared_ptr<GradientLayer> fillLayer_;
  std::vector<std::shared_ptr<platform::ShapeLayer>> markerLayers_;
  std::vector<platform::Point> calculatedPoints_;
  std::vector<platform::Point> points_;
};

class CurvedLinePlotter : public LinePlotterBase {
 public:
  explicit CurvedLinePlotter(std::vector<platform::Color> colors);
  CurvedLinePlotter(std::vector<platform::Color> colors, bool fillArea);
  CurvedLinePlotter() = default;

  // IDataPlotter.
  void draw(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset) override;

  // The y of a value in a host of that height (absent: the minimum's height;
  // NaN: a line width above it).
  double yPosition(std::optional<double> value, double minValue, double maxValue, platform::Size size,
                   double bottomOffset) const;
  void drawPointsLine(const platform::LayerRef& layer, double maxValue, double bottomOffset);
  void drawPointsFill(const platform::LayerRef& layer, double bottomOffset);
  void drawDataLine(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset);
  void drawDataFill(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset);

 private:
  // The curve path through the drawn values; markers at the joins when asked.
  platform::Path dataPath(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset,
                          double startShift);
  platform::Path pointsPath(const platform::LayerRef& layer) const;
  void paintArea(const platform::Path& path);
};

// Appends the smooth step from `from` to `to`: two quadratic curves through
// the midpoint whose control points lie at the heights of the end points
// (never above y = 0).
void appendSmoothStep(platform::Path& path, platform::Point from, platform::Point to);

}  // namespace Vistel
