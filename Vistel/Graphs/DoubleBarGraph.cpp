/*
 * Draws pairs of bars side by side on a shared scale, with a grid, labels on both axes and a
 * highlighted column with a delete button under the pointer. drawing() turns the current state
 * into a draw list, which draw replays; barColumn supplies the geometry for the bars, the
 * highlight and the reported positions. Mouse moves go through columnAt to set index_, deleteRect_
 * and mouseInDeletionRect_, which endHover clears together. Changes of the hovered column are
 * passed on through indexChanged, and a click inside the delete button through clickedInRect. The
 * view's y grows upward from the bottom edge.
 */
#include "Vistel/Graphs/DoubleBarGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Vistel/Graphs/GraphMath.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/Modes.h"

namespace Vistel {
namespace {

using platform::Color;
using platform::Path;
using platform::Point;
using platform::Rect;

// The scale when there are no values or all are 0; it keeps the result of scaleMaximum above 0.
constexpr std::uint64_t kEmptyScale = 40ull * 1024 * 1024;

}  // namespace

DoubleBarGraph::DoubleBarGraph(const Rect& frame)
    : platform::View(frame),
      textFontAttributes_(
          TextUtilities::attributes(platform::TextAlignment::Left, Color::system("labelColor"), false, 9)) {
  // Registers the tracking area at once, so hovering does not depend on a later layout pass.
  layout();
}

VISTEL_REDISPLAYING_SETTER(DoubleBarGraph, double, setLeftOffset, leftOffset_)
VISTEL_REDISPLAYING_SETTER(DoubleBarGraph, double, setRightOffset, rightOffset_)
VISTEL_REDISPLAYING_SETTER(DoubleBarGraph, double, setTopOffset, topOffset_)
VISTEL_REDISPLAYING_SETTER(DoubleBarGraph, double, setBottomOffset, bottomOffset_)
VISTEL_REDISPLAYING_SETTER(DoubleBarGraph, Color, setColorLeft, colorLeft_)
VISTEL_REDISPLAYING_SETTER(DoubleBarGraph, Color, setColorRight, colorRight_)
VISTEL_REDISPLAYING_SETTER(DoubleBarGraph, platform::ImageRef, setInteractionImage, interactionImage_)
VISTEL_REDISPLAYING_SETTER(DoubleBarGraph, double, setColorAlpha, colorAlpha_)
VISTEL_REDISPLAYING_SETTER(DoubleBarGraph, std::vector<std::string>, setLegendLabelsX, legendLabelsX_)
VISTEL_REDISPLAYING_SETTER(DoubleBarGraph, std::vector<std::string>, setLegendLabelsY, legendLabelsY_)
VISTEL_REDISPLAYING_SETTER(DoubleBarGraph, double, setGridLineWidth, gridLineWidth_)
VISTEL_REDISPLAYING_SETTER(DoubleBarGraph, double, setLineWidth, lineWidth_)

void DoubleBarGraph::setData(std::vector<Item> data) {
  // Has to be compared before the move replaces the old columns.
  const bool sameColumns = data.size() == data_.size();
  data_ = std::move(data);
  setNeedsDisplay();
  // A still pointer keeps its column (and its delete button) across a
  // refresh with the same columns, so it can reach the button between two
  // ticks; with other columns the geometry moved and the hover ends.
  if (!index_ || sameColumns) return;
  endHover();
  if (indexChanged) indexChanged();
}

// Rounds the largest value up to its next leading digit, counting groups of 1000 but scaling back
// by 1024. 45,000 becomes 45 with one group, leading 4 and power 10, so the result is 50 x 1024 =
// 51,200. 2,500,000 becomes 2 with two groups and gives 3 x 1024 x 1024 = 3,145,728. Short of the
// 64-bit limit the result is above the largest value, so no bar reaches the full height.
std::uint64_t DoubleBarGraph::scaleMaximum(const std::vector<Item>& data) {
  std::uint64_t m = 0;
  for (const auto& [a, b] : data) m = std::max({m, a, b});
  if (m == 0) return kEmptyScale;
  int thousands = 0;
  while (m >= 1000) {
    m /= 1000;
    ++thousands;
  }
  std::uint64_t leading = m;
  std::uint64_t power = 1;
  while (leading >= 10) {
    leading /= 10;
    power *= 10;
  }
  std::uint64_t result = (leading + 1) * power;
  // From 10^19 on the scale would not fit in 64 bits: it stops at the largest number.
  for (int i = 0; i < thousands; ++i) {
    // Tested before multiplying, since an unsigned product would wrap round to a small scale.
    if (result > std::numeric_limits<std::uint64_t>::max() / 1024) return std::numeric_limits<std::uint64_t>::max();
    result *= 1024;
  }
  return result;
}

// Loses half a point per column: 20 for 8 columns, 0 for 48 and negative beyond that.
double DoubleBarGraph::gap() const { return 24 - double(data_.size()) / 2; }

double DoubleBarGraph::barWidth() const {
  const double n = double(data_.size());
  if (n == 0) return 0;
  // Shares what the offsets and gaps leave among 2 x n bars. With 8 columns in a view 373 wide and
  // offsets of 60 and 10, that is 373 - 70 - 3 - 7 x 20 = 160, so each bar is 10 wide.
  return (bounds().width() - leftOffset_ - rightOffset_ - 3 - (n - 1) * gap()) / (2 * n);
}

DoubleBarGraph::BarColumn DoubleBarGraph::barColumn(std::size_t i) const {
  BarColumn c;
  if (i >= data_.size()) return c;
  const double w = barWidth();
  const double half = lineWidth_ / 2;
  const double max = double(calculateMax());
  const double h = bounds().height() - topOffset_ - bottomOffset_;
  const double b = bottomOffset_;
  const auto& [first, second] = data_[i];
  // Edges are cut to whole points and moved back by half the line width, so a one-point stroke
  // fills whole points. With a left offset of 60, bars 10 wide, a gap of 20 and a line width of 1,
  // column 1 has x0 = 101: its left bar runs from 100.5 to 110.5, its right bar from 111.5 to
  // 121.5, and the pair's centre is 110.5.
  const double x0 = leftOffset_ + 1 + double(i) * (2 * w + gap());
  c.leftBarLeft = trunc(x0) - half;
  c.leftBarRight = trunc(x0 + w) - half;
  c.leftBarTop = trunc(b + double(first) / max * h) - half;
  c.rightBarLeft = trunc(c.leftBarLeft + 1 + w + 1) - half;
  c.rightBarTop = trunc(b + double(second) / max * h);
  c.rightBarBottomLeft = trunc(c.rightBarLeft) + 1 - half;
  c.rightBarTopRight = trunc(c.rightBarLeft + 1 + w) - half;
  c.rightBarBottomRight = trunc(w + c.rightBarLeft) + 1 - half;
  c.pairCentre = c.leftBarLeft + w;
  return c;
}

// Has to agree with the left edge of the band in drawHoverColumn, one point left of the pair's
// first bar; otherwise the pointer and the highlight would disagree near an edge.
double DoubleBarGraph::bandLeft(std::size_t i) const {
  return trunc(leftOffset_ + 1 + double(i) * columnStep()) - lineWidth_ / 2 - 1;
}

std::optional<int> DoubleBarGraph::columnAt(Point p) const {
  const std::size_t n = data_.size();
  const double dx = p.x - leftOffset_;
  const double step = columnStep();
  // The negated tests also turn away a NaN position, and a step of 0 or below never reaches the
  // division.
  if (n == 0 || !(dx >= 0) || !(step > 0)) return std::nullopt;
  // Column i reaches from its highlighted band to the next one's; the last
  // one to its band's right edge or one step, whichever is further.
  const BarColumn last = barColumn(n - 1);
  const double end = std::max(leftOffset_ + double(n) * step, last.rightBarBottomRight + 1);
  if (!(p.x < end)) return std::nullopt;
  // The division gives a first guess, which the loops correct against the real band edges. With a
  // left offset of 60, a step of 40 and a line width of 1, x = 99.7 gives column 0, but band 1
  // starts at 99.5, so the answer is 1. The guess is capped at the last column before the cast.
  std::size_t i = static_cast<std::size_t>(std::min(std::floor(dx / step), double(n - 1)));
  while (i + 1 < n && p.x >= bandLeft(i + 1)) ++i;
  while (i > 0 && p.x < bandLeft(i)) --i;
  return static_cast<int>(i);
}

Rect DoubleBarGraph::deleteRectFor(int column) const {
  // Half the button's 16 points are taken off to centre it on the meeting line of the two bars;
  // its top touches the view's top edge.
  const double x = leftOffset_ + column * columnStep() + barWidth() - 8;
  return Rect::make(x, bounds().height() - 16, 16, 16);
}

void DoubleBarGraph::drawGrid(double chartHeight, DrawList& list) const {
  const double gw = gridLineWidth_;
  const double l = leftOffset_, t = topOffset_;
  const double right = bounds().width() - rightOffset_;
  const Color colour = Color::system("tertiaryLabelColor");
  Path frame;
  frame.moveTo({l, t - gw / 2});
  frame.lineTo({right, t - gw / 2});
  // The sides and the upper edge are moved in by half a line width, so the strokes stay within the
  // chart.
  frame.moveTo({trunc(l) + gw / 2, t + chartHeight});
  frame.lineTo({trunc(l) + gw / 2, t});
  frame.moveTo({right - gw / 2, t + chartHeight});
  frame.lineTo({right - gw / 2, t});
  frame.moveTo({l, t + chartHeight - gw / 2});
  frame.lineTo({right, t + chartHeight - gw / 2});
  list.stroke(std::move(frame), colour, gw);
  Path grid;
  for (double f : {0.25, 0.5, 0.75}) {
    const double y = trunc(t + f * chartHeight) + gw / 2;
    grid.moveTo({l, y});
    grid.lineTo({right, y});
  }
  list.stroke(std::move(grid), colour, gw);
}

void DoubleBarGraph::drawLegends(double chartHeight, DrawList& list) const {
  // The labels run from the bottom line up, one for each of the five grid heights; any other
  // number of labels draws none.
  if (legendLabelsY_.size() != 5) return;
  static constexpr double kFractions[] = {0, 0.25, 0.5, 0.75, 1};
  for (std::size_t k = 0; k < 5; ++k) {
    const double y = k == 0 ? trunc(bottomOffset_ - 6) : trunc(topOffset_ + kFractions[k] * chartHeight - 5);
    list.text(legendLabelsY_[k], Rect::make(4, y + 1, 56, 11), textFontAttributes_);
  }
}

void DoubleBarGraph::drawHoverColumn(double left, double right, DrawList& list) const {
  if (interactionImage_ && deleteRect_) {
    list.image(mouseInDeletionRect_ ? tinted(interactionImage_, Color::system("redColor")) : interactionImage_,
               *deleteRect_);
  }
  const double h = bounds().height();
  // One point wider than the pair on both sides, the same edges that columnAt works with. The band
  // stops topOffset_ below the top edge, so an offset of 16 or more keeps it clear of the button.
  // drawing() lists it ahead of the column's bars.
  Path column = Path::rect(Rect::make(left - 1, topOffset_, right + 1 - (left - 1), h - topOffset_ - topOffset_));
  list.fill(std::move(column), Color::system("secondAlternatingContentBackgroundColor"));
}

std::vector<std::string> DoubleBarGraph::fittedLabels(const std::vector<std::string>& labels, double step,
                                                      const std::function<double(const std::string&)>& width) {
  constexpr double kRoom = 4;  // between two neighbouring labels
  auto widest = [&](const std::vector<std::string>& texts) {
    double most = 0;
    for (const auto& t : texts) most = std::max(most, width(t));
    return most;
  };
  if (labels.empty() || widest(labels) + kRoom <= step) return labels;
  // The first three letters (UTF-8 characters) of each label.
  std::vector<std::string> shortened;
  for (const auto& label : labels) {
    std::size_t end = 0;
    for (int letters = 0; end < label.size() && letters < 3; ++letters) {
      do {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut never falls inside
        // one.
        ++end;
      } while (end < label.size() && (static_cast<unsigned char>(label[end]) & 0xC0) == 0x80);
    }
    shortened.push_back(label.substr(0, end));
  }
  // If shortening changed nothing, the labels are already known to be too wide.
  if (shortened != labels && widest(shortened) + kRoom <= step) return shortened;
  // Thinned: every k-th label, whole.
  const double need = widest(labels) + kRoom;
  // A widest label of 46 needs 50 with its room; at a step of 20, k is 3 and labels 0, 3 and 6
  // stay. Without a positive step only the first stays.
  std::size_t k = step > 0 ? static_cast<std::size_t>(std::ceil(need / step)) : labels.size();
  k = std::clamp<std::size_t>(k, 1, labels.size());
  // Keeps one entry per column, so the indexes still match; drawing() skips the empty ones.
  std::vector<std::string> thinned(labels.size());
  for (std::size_t i = 0; i < labels.size(); i += k) thinned[i] = labels[i];
  return thinned;
}

DrawList DoubleBarGraph::drawing() const {
  DrawList list;
  const double h = bounds().height() - topOffset_ - bottomOffset_;
  drawGrid(trunc(h), list);
  drawLegends(h, list);
  const double b = bottomOffset_;
  const bool labelled = legendLabelsX_.size() == data_.size();
  const auto& font = textFontAttributes_.font;
  auto measure = [&font](const std::string& text) { return platform::textMeasurer().lineSize(text, font).width; };
  const std::vector<std::string> labels =
      labelled ? fittedLabels(legendLabelsX_, data_.size() > 1 ? columnStep() : bounds().width(), measure)
               : std::vector<std::string>{};
  for (std::size_t i = 0; i < data_.size(); ++i) {
    const BarColumn c = barColumn(i);
    if (index_ && *index_ == static_cast<int>(i)) drawHoverColumn(c.leftBarLeft, c.rightBarBottomRight, list);
    // Square corners, no bottom edge.
    list.bar(
        polyline(
            {{c.leftBarLeft, b}, {c.leftBarLeft, c.leftBarTop}, {c.leftBarRight, c.leftBarTop}, {c.leftBarRight, b}}),
        colorLeft_, lineWidth_, colorAlpha_);
    list.bar(polyline({{c.rightBarBottomLeft, b},
                       {c.rightBarLeft, c.rightBarTop},
                       {c.rightBarTopRight, c.rightBarTop},
                       {c.rightBarBottomRight, b}}),
             colorRight_, lineWidth_, colorAlpha_);
    if (labelled && !labels[i].empty()) {
      // The box is as wide as the text: nothing of it is cut.
      const double tw = std::ceil(measure(labels[i])) + 1;
      list.text(labels[i], Rect::make(c.pairCentre - tw / 2, 1, tw, 12), textFontAttributes_);
    }
  }
  return list;
}

void DoubleBarGraph::draw(platform::GraphicsContext& context, const Rect&) { drawing().replay(context); }

void DoubleBarGraph::describe(Facts& facts) const {
  auto joined = [](const std::vector<std::string>& texts) {
    std::string out;
    // Empty texts keep their separator after the first label: Mon, two empty ones and Thu give
    // Mon|||Thu, so the column of each label can still be counted.
    for (const auto& text : texts) out += (out.empty() ? "" : "|") + text;
    return out;
  };
  auto number = [](double v) { return std::to_string(static_cast<long long>(std::lround(v))); };
  std::string centres;
  for (std::size_t i = 0; i < data_.size(); ++i) centres += (i ? "," : "") + number(barColumn(i).pairCentre);
  facts.emplace_back("columns", std::to_string(data_.size()));
  facts.emplace_back("column-x", centres);
  facts.emplace_back("labels-x", joined(legendLabelsX_));
  if (legendLabelsX_.size() == data_.size()) {
    const auto& font = textFontAttributes_.font;
    // Uses the same fitting and measuring as drawing(), so the reported labels match those on
    // screen.
    facts.emplace_back("labels-drawn",
                       joined(fittedLabels(legendLabelsX_, data_.size() > 1 ? columnStep() : bounds().width(),
                                           [&font](const std::string& t) {
                                             return platform::textMeasurer().lineSize(t, font).width;
                                           })));
  }
  facts.emplace_back("labels-y", joined(legendLabelsY_));
  if (index_) facts.emplace_back("hovered", std::to_string(*index_));
  if (deleteRect_) {
    // The view is not flipped: its y grows upward from the bottom edge.
    const auto& r = *deleteRect_;
    // Turned into a distance from the top edge, by taking the rectangle's upper side from the
    // height.
    facts.emplace_back("delete", number(r.minX()) + "," + number(bounds().height() - r.maxY()) + "," +
                                     number(r.width()) + "," + number(r.height()));
  }
}

void DoubleBarGraph::layout() {
  platform::View::layout();
  // The delete button follows the hovered column to its new place.
  if (index_) deleteRect_ = deleteRectFor(*index_);
  // The old area goes first, or each layout would add another and moves would be delivered for
  // outdated bounds.
  if (trackingArea_) removeTrackingArea(*trackingArea_);
  trackingArea_ = addTrackingArea(
      bounds(), platform::TrackMouseEnteredAndExited | platform::TrackMouseMoved | platform::TrackActiveAlways);
}

void DoubleBarGraph::viewDidChangeEffectiveAppearance() { setNeedsDisplay(); }

// Neither redraws nor reports; callers do both after the state is cleared.
void DoubleBarGraph::endHover() {
  index_.reset();
  deleteRect_.reset();
  mouseInDeletionRect_ = false;
}

void DoubleBarGraph::mouseMoved(const platform::MouseEvent& event) {
  const std::optional<int> remembered = index_;
  const Point p = event.location;
  bool report = false;
  if (p.x - leftOffset_ < 0) {
    // Left of the chart: every such move is reported.
    endHover();
    report = true;
  } else if (data_.empty()) {
    return;
  } else if (auto column = columnAt(p)) {
    index_ = column;
    const Rect rect = deleteRectFor(*column);
    deleteRect_ = rect;
    const bool inside = rect.contains(p);
    // Entering or leaving the button only changes its tint, so just its rectangle is redrawn; a
    // change of column redraws the whole view further down.
    if (inside != mouseInDeletionRect_) {
      mouseInDeletionRect_ = inside;
      setNeedsDisplayInRect(rect);
    }
    report = index_ != remembered;
  } else {
    // Right of the last column: nothing is hovered there.
    endHover();
    report = remembered.has_value();
  }
  if (index_ != remembered) setNeedsDisplay();
  // Comes last, so the callback finds the new hover state complete.
  if (report && indexChanged) indexChanged();
}

void DoubleBarGraph::mouseDown(const platform::MouseEvent& event) {
  if (!deleteRect_ || !deleteRect_->contains(event.location)) return;
  // Guards the callback against an index that no longer fits the data.
  if (!index_ || *index_ < 0 || *index_ >= static_cast<int>(data_.size())) return;
  if (clickedInRect) clickedInRect();
}

void DoubleBarGraph::mouseExited(const platform::MouseEvent&) {
  // Reported even when no column was hovered.
  endHover();
  setNeedsDisplay();
  if (indexChanged) indexChanged();
}

}  // namespace Vistel
