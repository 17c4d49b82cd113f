#pragma once
// Two x axes a graph view can show below its plot (in its 24-point band at
// the bottom of its flipped layer):
// - PointAxis marks chosen values on a scale from 0 to `max`: a short tick
//   for each AxisPoint, and its text under it when it has one. Points are
//   taken in list order until one lies beyond `max`.
// - ValueAxis prints evenly spaced labels from `min` to `max`: numbers
//   through a format with an optional unit, or month abbreviations of time
//   stamps.
//
// Bad input draws nothing rather than something wrong: a maximum that is
// not a positive finite number, a range that is empty or not finite, a
// format that is not plain text around one floating conversion. No more
// labels are made than there are points of width (every k-th one beyond
// that). Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vistel/Graphs/PlotterInterfaces.h"
#include "platform/core/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Layer.h"

namespace Vistel {

class AxisPoint {
 public:
  AxisPoint(double value, std::optional<std::string> text) : value(value), text(std::move(text)) {}
  double value;                     // 0 (left edge) to the axis's max (right edge)
  std::optional<std::string> text;  // absent: a tick without a label
};

class PointAxis : public IAxis {
 public:
  PointAxis(std::vector<std::shared_ptr<AxisPoint>> points, double max);

  // IAxis: 24 points; the grid line width is not used.
  double height() const override { return 24; }
  void draw(const platform::LayerRef& layer, double gridLineWidth) override;
  // Also forgets the points: a later draw shows nothing until new ones are set.
  void remove() override;

  const std::shared_ptr<platform::ShapeLayer>& tickLayer() const { return tickLayer_; }
  // Labels, then the tick layer.
  const std::vector<platform::LayerRef>& layers() const { return layers_; }

  std::vector<std::shared_ptr<AxisPoint>> points;
  double max;
  platform::Color lineColor;  // for the caller; ticks take the tertiary label colour
  double tickRadius = 2.0;    // ticks and labels sit half of it to the left
  double fontSize = 12.0;
  platform::Font::Weight fontWeight = platform::Font::Weight::Regular;

  // Ticks and labels of the points (a point that is not a finite number
  // gets neither); the tick layer goes above the labels.
  void drawPoints(const platform::LayerRef& layer);

 private:
  std::shared_ptr<platform::ShapeLayer> tickLayer_ = platform::ShapeLayer::make();
  std::vector<platform::LayerRef> layers_;
};

enum class ValueAxisFormatType { formatString, monthShortName };

class ValueAxis : public IAxis {
 public:
  ValueAxis(double min, double max, int segmentCount);

  double height() const override { return 24; }
  void draw(const platform::LayerRef& layer, double gridLineWidth) override;
  void remove() override;

  const std::vector<std::shared_ptr<platform::TextLayer>>& layers() const { return layers_; }

  double min;
  double max;
  int segmentCount;  // labels at both ends and the inner boundaries; below 1 counts as 1
  double fontSize = 12.0;
  platform::Font::Weight fontWeight = platform::Font::Weight::Regular;
  ValueAxisFormatType formatType = ValueAxisFormatType::formatString;
  // Literal text around exactly one floating conversion (%f, %F, %e, %E, %g,
  // %G, %a or %A with the flags "-+ #0", a width of at most two digits and a
  // precision of at most 20); "%%" writes a percent sign. Any other format
  // is refused and the axis draws nothing. Not used for month names, but an
  // empty one draws nothing there too.
  std::string formatString = "%.2f";
  std::optional<std::string> unit;  // after the number and one space

  // The number written with the format (and the unit); absent when the
  // format is refused.
  std::optional<std::string> valueText(double value) const;
  void addLabel(const platform::LayerRef& layer, const platform::Font& font, const std::string& text, double x,
                double width, double height);

 private:
  std::optional<std::string> labelText(double value) const;
  std::vector<std::shared_ptr<platform::TextLayer>> layers_;
};

}  // namespace Vistel
