/*
 * Draws the meters with two layers: a background path of unlit cells and, above it, a gradient
 * whose mask holds the lit ones. Setters other than setColors store their value and go through
 * redrawUnlessLocked, which refreshes both layers, so a caller can lock, change several values and
 * pay for one redraw in unlock. Both draw methods take positions from cell and limits from
 * visibleColumns and visibleRows, which keeps lit cells exactly over the background grid.
 */
#include "Vistel/Graphs/HistoryView.h"

#include <algorithm>
#include <cmath>

#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/Gradients.h"

namespace Vistel {

using platform::Path;
using platform::Rect;

HistoryView::HistoryView(const Rect& frame)
    : platform::View(frame),
      backColor_(platform::Color::system("tertiaryLabelColor")),
      colors_(Gradients::pinkRedOrange().mColors) {
  setWantsLayer(true);
  // The order matters: the gradient is added second and so covers the background where its mask
  // has cells.
  layer()->addSublayer(backgroundLayer_);
  layer()->addSublayer(gradientLayer_);
  drawBackground();
  setupGradient();
}

void HistoryView::setLength(double length) {
  length_ = length;
  redrawUnlessLocked();
}

void HistoryView::setBackColor(platform::Color color) {
  backColor_ = std::move(color);
  redrawUnlessLocked();
}

void HistoryView::setOffset(double offset) {
  offset_ = offset;
  redrawUnlessLocked();
}

void HistoryView::setData(std::vector<double> data) {
  data_ = std::move(data);
  redrawUnlessLocked();
}

void HistoryView::setMax(double max) {
  max_ = max;
  redrawUnlessLocked();
}

void HistoryView::setColors(std::vector<platform::Color> colors) {
  colors_ = std::move(colors);
  gradientLayer_->setColors(colors_);
}

long HistoryView::litCells(double value, double max) {
  // 37 of 100 gives 3.7, cut to 3. A positive value with a max of 0 gives infinity, which the cap
  // below turns into a finite count before the cast; drawData then limits it to the rows that fit.
  const double cells = std::trunc(10 * (value / max));
  if (!(cells > 0)) return 0;  // NaN, zero, negative
  return cells >= 1e9 ? 1000000000L : static_cast<long>(cells);
}

void HistoryView::redraw() { redrawUnlessLocked(); }

void HistoryView::unlock() {
  locked_ = false;
  drawBackground();
  drawData();
}

void HistoryView::redrawUnlessLocked() {
  if (locked_) return;
  drawBackground();
  drawData();
}

std::size_t HistoryView::visibleColumns() const {
  const double pitch = length_ + offset_;
  if (!(length_ > 0) || !(pitch > 0) || !std::isfinite(pitch)) return 0;
  // Rounding up counts a column that only starts inside: width 52 with pitch 5 gives 11, the last
  // one at 50. The cap of 1e9 keeps the conversion to an integer in range.
  const double fit = std::ceil(bounds().width() / pitch);
  return fit > 0 ? std::min(data_.size(), static_cast<std::size_t>(std::min(fit, 1e9))) : 0;
}

long HistoryView::visibleRows() const {
  const double pitch = length_ + offset_;
  if (!(length_ > 0) || !(pitch > 0) || !std::isfinite(pitch)) return 0;
  const double fit = std::ceil(bounds().height() / pitch);
  return fit > 0 ? static_cast<long>(std::min(fit, 1e9)) : 0;
}

Rect HistoryView::cell(std::size_t column, long row) const {
  const double pitch = length_ + offset_;
  return Rect::make(double(column) * pitch, double(row) * pitch, length_, length_);
}

void HistoryView::drawBackground() {
  backgroundLayer_->setFillColor(backColor_);
  backgroundLayer_->setStrokeColor(std::nullopt);
  backgroundLayer_->setContentsScale(mainScaleFactor());
  backgroundLayer_->setFrame(bounds());
  const GridKey key{data_.size(), length_, offset_, bounds().size};
  // Only the path is skipped when nothing changed; colour, scale and frame are already set above.
  // Any further value that shapes the path has to join the key, or the old grid would stay.
  if (key == grid_) return;
  grid_ = key;
  Path cells;
  const long rows = std::min(10L, visibleRows());
  for (std::size_t c = 0; c < visibleColumns(); ++c) {
    for (long r = 0; r < rows; ++r) cells.addRect(cell(c, r));
  }
  backgroundLayer_->setPath(cgPath(cells));
}

void HistoryView::setupGradient() {
  gradientLayer_->setFrame(bounds());
  gradientLayer_->setContentsScale(mainScaleFactor());
  gradientLayer_->setColors(colors_);
  gradientLayer_->setStartPoint({0.5, 1.0});
  gradientLayer_->setEndPoint({0.5, 0.0});
}

void HistoryView::drawData() {
  auto mask = platform::ShapeLayer::make();
  mask->setFillColor(platform::Color::system("blackColor"));
  mask->setStrokeColor(std::nullopt);
  mask->setContentsScale(mainScaleFactor());
  mask->setFrame(bounds());
  Path lit;
  const long rows = visibleRows();
  for (std::size_t c = 0; c < visibleColumns(); ++c) {
    // No limit of ten here: 150 with a max of 100 lights 15 cells where the height has room.
    // Indexing is in range because visibleColumns is at most the number of values.
    const long count = std::min(litCells(data_[c], max_), rows);
    for (long r = 0; r < count; ++r) lit.addRect(cell(c, r));
  }
  mask->setPath(cgPath(lit));
  gradientLayer_->setFrame(bounds());
  gradientLayer_->setColors(colors_);
  gradientLayer_->setMask(mask);
}

void HistoryView::layout() {
  platform::View::layout();
  redrawUnlessLocked();
}

void HistoryView::viewDidChangeEffectiveAppearance() { redrawUnlessLocked(); }

}  // namespace Vistel
