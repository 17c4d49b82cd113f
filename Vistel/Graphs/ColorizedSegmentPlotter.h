#pragma once
// Draws one series of a graph view as a filled area under the values, from
// the left edge to the right edge and down to the baseline, cut into
// vertical slices (segments) where the series passes from one value range
// into another. Each segment is a shape layer in the flat colour of its
// ColorRange; values in no range give unfilled segments.
//
// Segments: a run of values in one range is one segment in that range's
// colour, taking in the step to the first value of the next run; a run of a
// single value takes the colour of the value after it; neighbouring segments
// share the vertical edge at the data point where one ends. A missing value
// counts as the minimum; a NaN value lies on the baseline in no range.
//
// Geometry is the graph view's flipped space: value i at x = i x w / (n - 1),
// y = (h - bo) - (v - min) / (max - min) x (h - bo). A flat range puts every
// value on the baseline. With more steps between values than points of
// width, the series is thinned to one value per point (the last value is
// always kept), so the layer count stays bounded by the width. setData may
// be called from any thread (the draw works on a snapshot).

#include <memory>
#include <optional>
#include <vector>

#include "Vistel/Graphs/MultiColorBarPlotter.h"
#include "Vistel/Graphs/PlotterInterfaces.h"
#include "Vistel/Graphs/PlotterSupport.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"

namespace Vistel {

class ColorizedSegmentPlotter : public PlotterBase {
 public:
  ColorizedSegmentPlotter(std::vector<ColorRange> colorRanges, Series data);

  // IDataPlotter.
  void draw(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset) override;
  // Also forgets the ranges: drawn again, every segment is unfilled.
  void remove() override;

  // The segments of the last draw, left to right.
  const std::vector<std::shared_ptr<platform::ShapeLayer>>& segmentLayers() const { return segmentLayers_; }
  const std::vector<ColorRange>& colorRanges() const { return colorRanges_; }

  // Builds the segment that starts at the index, and every later one.
  void buildSegments(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset);
  // Closes the path down to the baseline between the two x and adds its
  // layer, filled with the colour (unfilled without one).
  void closeSegment(const platform::LayerRef& layer, platform::Path path, std::optional<platform::Color> color,
                    double startX, double endX, double bottomOffset);

 private:
  std::vector<std::shared_ptr<platform::ShapeLayer>> segmentLayers_;
  std::vector<ColorRange> colorRanges_;
  Series drawn_;
};

}  // namespace Vistel
