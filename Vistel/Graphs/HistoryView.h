#pragma once
// A short history of values as a row of LED-style level meters: one column
// per value, each a stack of ten square cells, the lower cells lit in
// proportion to the value (value / max x 10, rounded down). Unlit cells show
// one background colour (the grid layer); lit cells show a vertical colour
// gradient spanning the whole view (first colour at the top), seen through a
// mask of the lit cells.
//
// The view is not flipped: cell (column c, row r) is the square of side
// `length` at (c x (length + offset), r x (length + offset)), row 0 at the
// bottom. Cells are made only where the view has room: columns that start
// inside its width, and lit rows that start inside its height (a value far
// above `max`, or a `max` of 0, lights no more than fits). A value that is
// not a number lights nothing. A length that is not positive draws no cells.
//
// The grid is rebuilt when the number of values, the length, the offset or
// the view's size changes; its colour follows every redraw. While locked,
// setters and layout do not redraw; unlock() redraws once. Main thread only.

#include <memory>
#include <vector>

#include "platform/core/Color.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace Vistel {

class HistoryView : public platform::View {
 public:
  explicit HistoryView(const platform::Rect& frame = {});

  const std::shared_ptr<platform::ShapeLayer>& backgroundLayer() const { return backgroundLayer_; }
  const std::shared_ptr<platform::GradientLayer>& gradientLayer() const { return gradientLayer_; }
  bool isLocked() const { return locked_; }

  // These redraw unless locked.
  double length() const { return length_; }
  void setLength(double length);
  const platform::Color& backColor() const { return backColor_; }
  void setBackColor(platform::Color color);
  double offset() const { return offset_; }
  void setOffset(double offset);
  const std::vector<double>& data() const { return data_; }
  void setData(std::vector<double> data);
  double max() const { return max_; }
  void setMax(double max);
  // Recolours the lit cells at once, locked or not.
  const std::vector<platform::Color>& colors() const { return colors_; }
  void setColors(std::vector<platform::Color> colors);

  // Ten cells and the nine gaps between them.
  double requiredHeight() const { return 10 * length_ + 9 * offset_; }
  // Every column with the gap after it.
  double requiredWidth() const { return double(data_.size()) * (length_ + offset_); }
  // Cells a value lights: ten times value / max, rounded down, at least 0;
  // 0 for a value that is not a number.
  static long litCells(double value, double max);

  void redraw();
  void lock() { locked_ = true; }
  void unlock();
  void drawBackground();
  void setupGradient();
  void drawData();

  // platform::View.
  void layout() override;
  void viewDidChangeEffectiveAppearance() override;

 private:
  struct GridKey {
    std::size_t count = 0;
    double length = 0;
    double offset = 0;
    platform::Size size;
    friend bool operator==(const GridKey&, const GridKey&) = default;
  };
  void redrawUnlessLocked();
  // The columns that start inside the width, and the rows inside the height.
  std::size_t visibleColumns() const;
  long visibleRows() const;
  platform::Rect cell(std::size_t column, long row) const;

  std::shared_ptr<platform::ShapeLayer> backgroundLayer_ = platform::ShapeLayer::make();
  std::shared_ptr<platform::GradientLayer> gradientLayer_ = platform::GradientLayer::make();
  GridKey grid_;
  bool locked_ = false;
  double length_ = 3.0;
  platform::Color backColor_;
  double offset_ = 2.0;
  std::vector<double> data_;
  std::vector<platform::Color> colors_;
  double max_ = 100.0;
};

}  // namespace Vistel
