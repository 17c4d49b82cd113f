#pragma once
// An x axis of a graph view for series sampled in time: a small tick under
// every sample and month names under the plot, in the 24-point band at the
// bottom of the view's flipped layer. The samples are time stamps (seconds
// since 1970), one per plotted value, oldest first. Periods:
// - lastYear: every sample is a month and gets its own label, left-aligned
//   at the left edge of its bar;
// - weekly: a month label at the start of the month of every fourth sample
//   counted back from the newest, centred there, skipped where it would
//   overlap a label already placed, until one reaches the left edge.
//
// The slots are the bar plotters': width W / n, the bar's left edge a tenth
// of the slot in, so ticks and lastYear labels start at their bars. Months
// are named in the current locale and the time zone in use; a time that is
// not a finite number gets no label, and a zero time span places the month
// labels one slot in from the right edge. No more ticks or labels are made
// than there are points of width. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vistel/Graphs/PlotterInterfaces.h"
#include "Vistel/Graphs/PlotterSupport.h"
#include "platform/core/Calendar.h"
#include "platform/core/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Layer.h"

namespace Vistel {

enum class TimePeriod { lastYear, weekly };

class TimeAxis : public IAxis {
 public:
  TimeAxis();

  // IAxis: 24 points; the grid line width is not used.
  double height() const override { return 24; }
  void draw(const platform::LayerRef& layer, double gridLineWidth) override;
  void remove() override;

  const std::shared_ptr<platform::ShapeLayer>& tickLayer() const { return tickLayer_; }
  // The tick layer and the labels of the last draw.
  const std::vector<platform::LayerRef>& layers() const { return layers_; }

  int verticalSegments = 4;                                             // for the caller
  double fontSize = 12.0;                                               // for the caller; labels take 10 points
  platform::Font::Weight fontWeight = platform::Font::Weight::Regular;  // for the caller
  TimePeriod period = TimePeriod::lastYear;
  std::vector<double> timestamps;
  platform::Color tickColor;

  void drawTicks(const platform::LayerRef& layer, double band);
  void drawLabels(const platform::LayerRef& layer, double band);
  void addMonthLabel(const platform::LayerRef& layer, std::size_t index, double timestamp, double band);
  // Places a label centred distance points left of the right edge unless it
  // would overlap a label already placed.
  void addWeeklyLabel(const platform::LayerRef& layer, const std::string& text,
                      platform::TextLayer::Alignment alignment, double distance, double band);
  // How far left of the right edge the month of the time stamp starts (see
  // above); 0 when the month has no start.
  double weeklyOffset(const platform::LayerRef& layer, double timestamp) const;
  // The first instant of the month of the date, in the current calendar and
  // time zone; absent when there is none.
  std::optional<double> startOfMonth(double date) const;

 private:
  std::shared_ptr<platform::ShapeLayer> tickLayer_ = platform::ShapeLayer::make();
  std::vector<platform::LayerRef> layers_;
  std::optional<platform::Calendar> calendar_;  // for the draw under way
  LabelSizes labelSizes_;
};

}  // namespace Vistel
