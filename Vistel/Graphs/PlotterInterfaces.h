#pragma once
// How a graph view meets what it draws: data plotters (one series each), the
// animated first appearance of bar plotters, the graph's side that a plotter
// asks for redraws, and an x axis drawn in a band below the plot.

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Layer.h"

namespace Vistel {

class IDataPlotter;

// The graph side of a plotter. A plotter holds its delegate strongly; the
// graph cuts the link when it goes, so a late call reaches nobody.
class PlotterDelegate {
 public:
  virtual ~PlotterDelegate() = default;
  // The plotter's look changed without new data: draw it again.
  virtual void redrawPlotter(IDataPlotter& plotter) = 0;
  // The plotter has new data: the range may be recomputed, then it is drawn.
  virtual void dataChanged(IDataPlotter& plotter) = 0;
};

using Series = std::vector<std::optional<double>>;

class IDataPlotter {
 public:
  virtual ~IDataPlotter() = default;
  // The values the plotter draws, in order (absent: a missing sample).
  virtual Series data() const = 0;
  virtual std::shared_ptr<PlotterDelegate> delegate() const = 0;
  virtual void setDelegate(std::shared_ptr<PlotterDelegate> delegate) = 0;
  // Replaces the data, then tells the delegate (when there is one). Safe from
  // any thread; everything else runs on the main thread.
  virtual void setData(Series values) = 0;
  // Draws the series into the layer for the range, keeping a band of
  // bottomOffset free at the bottom; replaces what it drew before.
  virtual void draw(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset) = 0;
  // Takes the plotter's layers away, clears the delegate and the data.
  virtual void remove() = 0;
};

class IAnimatable {
 public:
  virtual ~IAnimatable() = default;
  virtual void animate(const platform::LayerRef& layer, double maxValue, double bottomOffset) = 0;
};

class IAxis {
 public:
  virtual ~IAxis() = default;
  // Height of the band below the plot; the graph's bottom offset.
  virtual double height() const = 0;
  virtual void draw(const platform::LayerRef& layer, double gridLineWidth) = 0;
  virtual void remove() = 0;
};

}  // namespace Vistel
