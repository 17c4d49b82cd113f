/*
 * Builds a graph's tick marks and month names as sublayers of the layer passed to draw, replacing
 * those of the draw before. The ticks go in first, then the labels: placed by sample index for
 * lastYear, by date for weekly, where weeklyOffset turns the start of a month into a distance from
 * the right edge. layers_ collects what was added, so it serves both removal and the overlap test
 * between labels.
 */
#include "Vistel/Graphs/TimeAxis.h"

#include <cmath>

#include "Baselith/DataProvider/ArrayHelpers.h"
#include "Vistel/Graphs/GraphMath.h"
#include "Vistel/Graphs/PlotterSupport.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/Modes.h"

namespace Vistel {
namespace {

using platform::Color;
using platform::Rect;

platform::Font labelFont() { return platform::Font::system(10); }

}  // namespace

TimeAxis::TimeAxis() : tickColor(Color::system("separatorColor")) {}

void TimeAxis::remove() {
  tickLayer_->removeFromSuperlayer();
  Baselith::removeAllLayers(layers_);
}

void TimeAxis::draw(const platform::LayerRef& layer, double) {
  Baselith::removeAllLayers(layers_);
  if (!layer) return;
  // One calendar serves the month lookups of this draw and is dropped at its end; startOfMonth
  // called outside a draw makes a local one.
  calendar_.emplace();
  drawTicks(layer, 24);
  drawLabels(layer, 24);
  calendar_.reset();
}

void TimeAxis::drawTicks(const platform::LayerRef& layer, double band) {
  tickLayer_->removeFromSuperlayer();
  tickLayer_ = platform::ShapeLayer::make();
  tickLayer_->setLineWidth(1);
  const std::size_t n = timestamps.size();
  const double width = layer->frame().width();
  const double height = layer->bounds().height();
  const double slot = n ? width / double(n) : 0;
  platform::Path ticks;
  std::optional<double> previous;
  for (std::size_t i = 0; i < n; ++i) {
    // With 12 samples on 300 points the slot is 25 and the ticks fall at 2, 27, 52 and so on. With
    // 400 samples on 100 points the slot is 0.25 and samples 0 to 5 all give 0, so they share a
    // tick. x never decreases, so comparing it with the last one is enough.
    const double x = std::trunc(double(i) * slot + 0.1 * slot - 0.5);
    if (!std::isfinite(x) || previous == x) continue;  // one tick per point at most
    previous = x;
    ticks.moveTo({x, height - band});
    ticks.lineTo({x, height - band + 2});
  }
  tickLayer_->setPath(cgPath(ticks));
  tickLayer_->setStrokeColor(tickColor);
  tickLayer_->setFillColor(std::nullopt);
  layer->addSublayer(tickLayer_);
  layers_.push_back(tickLayer_);
}

void TimeAxis::drawLabels(const platform::LayerRef& layer, double band) {
  const std::size_t n = timestamps.size();
  const double width = layer->frame().width();
  if (period == TimePeriod::lastYear) {
    const std::size_t stride = labelStride(n, width);
    for (std::size_t i = 0; i < n; i += stride) addMonthLabel(layer, i, timestamps[i], band);
    return;
  }
  if (n < 2) return;
  std::optional<double> previousMonth;
  // k is unsigned, so the loop has to end before the subtraction would pass zero. With 12 samples
  // it tries 11, 7 and 3.
  for (std::size_t k = n - 1;; k -= 4) {
    // A sample in the month just tried lands where that one did: skipped.
    const std::optional<double> month = startOfMonth(timestamps[k]);
    const std::string text = Utilities::monthLabel(timestamps[k]);
    if (!text.empty() && !(month && month == previousMonth)) {
      const double w = labelSizes_(text, labelFont(), {32, band - 4}).width;
      // The largest distance allowed keeps the label's left edge 4 points in: for a width of 300
      // and w = 20 it is 286, and 300 - 286 - 10 = 4. A label held here ends the loop, since older
      // months would land on the same spot.
      const double limit = width - w / 2 - 4;
      const double distance = std::min(limit, weeklyOffset(layer, timestamps[k]));
      addWeeklyLabel(layer, text, platform::TextLayer::Alignment::Center, distance, band);
      if (distance == limit) break;
    }
    previousMonth = month;
    if (k <= 4) break;
  }
}

void TimeAxis::addMonthLabel(const platform::LayerRef& layer, std::size_t index, double timestamp, double band) {
  const std::string text = Utilities::monthLabel(timestamp);
  if (text.empty()) return;
  const double slot = layer->frame().width() / double(timestamps.size());
  const double height = layer->frame().height();
  auto label = makeLabel(text, labelFont(), Color::system("labelColor"),
                         Rect::make(double(index) * slot + 0.1 * slot, height - band + 4, slot, band - 4),
                         platform::TextLayer::Alignment::Left);
  layer->addSublayer(label);
  layers_.push_back(std::move(label));
}

void TimeAxis::addWeeklyLabel(const platform::LayerRef& layer, const std::string& text,
                              platform::TextLayer::Alignment alignment, double distance, double band) {
  const double width = layer->frame().width();
  const double w = labelSizes_(text, labelFont(), {32, band - 4}).width;
  const double left = width - distance - w / 2;
  const Rect candidate = Rect::make(left, layer->bounds().height() - band + 4, w, band - 4);
  // layers_ also holds the tick layer, which is given no frame here; empty frames are passed over
  // so that it does not block labels. Newer months are placed first and so win over older ones.
  for (const auto& placed : layers_) {
    const Rect frame = placed->frame();
    if (!frame.isEmpty() && !candidate.intersected(frame).isEmpty()) return;
  }
  auto label = makeLabel(text, labelFont(), Color::system("secondaryLabelColor"),
                         Rect::make(left, layer->frame().height() - band + 4, w, band - 4), alignment);
  layer->addSublayer(label);
  layers_.push_back(std::move(label));
}

double TimeAxis::weeklyOffset(const platform::LayerRef& layer, double timestamp) const {
  const auto month = startOfMonth(timestamp);
  if (!month || timestamps.empty()) return 0;
  const double width = layer->frame().width();
  // For 11 samples spanning 70 days on 330 points, a month that starts 21 days before the last
  // sample gives 0.3 x 330 + 30 = 129.
  const double first = timestamps.front(), last = timestamps.back();
  // A zero or non-finite span puts the month at the right edge (one slot in).
  return boundedFraction(last - *month, last - first) * width + width / double(timestamps.size());
}

std::optional<double> TimeAxis::startOfMonth(double date) const {
  // Far beyond the calendar's years there is no month to start.
  if (!std::isfinite(date) || std::fabs(date) > 1e14) return std::nullopt;
  std::optional<platform::Calendar> local;
  const platform::Calendar& calendar = calendar_ ? *calendar_ : local.emplace();
  const platform::DateComponents day = calendar.components(calendar.startOfDay(date));
  platform::DateComponents first;
  // The era is carried over because in some calendars the year number restarts with each era.
  first.era = day.era;
  first.year = day.year;
  first.month = day.month;
  first.day = 1;
  return calendar.date(first);
}

}  // namespace Vistel
