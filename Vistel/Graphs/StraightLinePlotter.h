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

class StraightLinePlotter : public IDataPlotter {
 public:
  StraightLinePlotter();
  explicit StraightLinePlotter(std::vector<platform::Color> colors);
  // colors keeps its default.
  StraightLinePlotter(platform::Color strokeColor, bool fillArea);

  // IDataPlotter.
  Series data() const override;
  std::shared_ptr<PlotterDelegate> delegate() const override;
  void setDelegate(std::shared_ptr<PlotterDelegate> delegate) override;
  void setData(Series values) override;
  // Without a layer nothing happens (the previous drawing stays).
  void draw(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset) override;
  void remove() override;

  // State of the last draw.
  const std::shared_ptr<GradientLayer>& strokeLayer() const { return strokeLayer_; }
  const std::shared_ptr<GradientLayer>& fillLayer() const { return fillLayer_; }
  // Join markers and highlight circles.
  const std::vector<std::shared_ptr<platform::ShapeLayer>>& markerLayers() const { return markerLayers_; }
  const Series& drawnData() const { return mData_; }
  // The points of the last line pass, in both modes.
  const std::vector<platform::Point>& calculatedPoints() const { return calculatedPoints_; }
  bool truncated() const { return truncated_; }
  void resetTruncation() { truncated_ = false; }

  // Settings: stored only, they show at the next draw (points and
  // drawNilMode ask for a redraw).
  std::vector<platform::Color> colors;
  std::vector<platform::Color> fillColors;
  bool fillArea = true;
  double lineDashPhase = 0;
  std::optional<std::vector<double>> lineDashPattern;
  LineJoinMarker lineJoinMarker = LineJoinMarker::none;
  double lineJoinMarkerThickness = 3.0;
  double lineWidth;  // four device pixels at first
  bool truncateData = false;
  double minimumDistance = 5.0;
  std::optional<std::string> unit;  // for the caller
  double labelFactor = 1.0;         // for the caller
  platform::ShapeLayer::LineJoin lineJoin = platform::ShapeLayer::LineJoin::Miter;
  platform::Point strokeStartPoint{0.5, 0.0};
  platform::Point strokeEndPoint{0.5, 1.0};
  // The line's mask colour in the value mode, and the highlight colour.
  platform::Color strokeColor;
  platform::Point fillStartPoint{0.5, 0.0};
  platform::Point fillEndPoint{0.5, 1.0};
  bool usePointColor = true;  // for the caller
  double innerMarkerRadius = 3.0;
  double outerMarkerRadius = 5.0;
  double maxX = 100.0;  // the x of `points` at the right edge

  const std::vector<platform::Point>& points() const { return points_; }
  void setPoints(std::vector<platform::Point> points);
  DrawNilMode drawNilMode() const { return drawNilMode_; }
  void setDrawNilMode(DrawNilMode mode);

  // The y of a value (absent and NaN: the minimum's height).
  double yPosition(std::optional<double> value, double minValue, double maxValue, platform::Size size,
                   double bottomOffset) const;
  void applyTruncation(double width);
  void drawMarkers(const platform::LayerRef& layer, double x, double y);
  void drawCircle(const platform::LayerRef& layer, const platform::Color& color, double radius, double x, double y);
  void drawPointsLine(const platform::LayerRef& layer, double maxValue, double bottomOffset);
  void drawDataLine(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset);
  void drawDataFill(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset);

 private:
  // The polyline through the drawn values, with markers and highlights; the
  // points go to calculatedPoints when asked. Absent when nothing is drawn.
  std::optional<platform::Path> dataPath(const platform::LayerRef& layer, double minValue, double maxValue,
                                         double bottomOffset, bool record);

  PlotterState state_;
  std::shared_ptr<GradientLayer> strokeLayer_;
  std::shared_ptr<GradientLayer> fillLayer_;
  std::vector<std::shared_ptr<platform::ShapeLayer>> markerLayers_;
  Series mData_;
  std::vector<platform::Point> calculatedPoints_;
  bool truncated_ = false;
  std::vector<platform::Point> points_;
  DrawNilMode drawNilMode_ = DrawNilMode::drawMinValue;
};

}  // namespace Vistel
