#pragma once
// Charts a series of items, each a pair of unsigned 64-bit amounts, as two
// adjacent bars per item on one scale, with a frame, three grid lines, five
// value labels at the left and a label under each pair. The column under the
// pointer is highlighted with a small delete button above it; the view
// reports the hovered column (indexChanged) and clicks on the button
// (clickedInRect). It draws itself (no sublayers), not flipped: y grows
// upward from the bottom edge. Main thread only.
//
// Drawing and pointer hit-testing share one geometry: a column is hit from
// the left edge of its drawn highlight band to the next column's. Hover and delete state are cleared when the pointer
// leaves, when the data is replaced by data of another length and right of the last column; a click counts only with a
// valid column.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Vistel/Graphs/DrawList.h"
#include "platform/core/Color.h"
#include "platform/core/Image.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace Vistel {

class DoubleBarGraph : public platform::View {
 public:
  using Item = std::pair<std::uint64_t, std::uint64_t>;

  // Where one item's bars stand (x values and tops, in view coordinates).
  struct BarColumn {
    double leftBarLeft = 0;
    double leftBarRight = 0;
    double leftBarTop = 0;
    double rightBarLeft = 0;  // the top-left corner's x
    double rightBarTop = 0;
    double rightBarBottomLeft = 0;
    double rightBarTopRight = 0;
    double rightBarBottomRight = 0;
    double pairCentre = 0;  // where the item's label is centred
  };

  explicit DoubleBarGraph(const platform::Rect& frame = {});

  // Attributes of every label; stored only.
  const platform::TextAttributes& textFontAttributes() const { return textFontAttributes_; }
  void setTextFontAttributes(platform::TextAttributes attributes) { textFontAttributes_ = std::move(attributes); }
  // Every setter below marks the whole view for redisplay.
  double leftOffset() const { return leftOffset_; }
  void setLeftOffset(double v);
  double rightOffset() const { return rightOffset_; }
  void setRightOffset(double v);
  double topOffset() const { return topOffset_; }
  void setTopOffset(double v);
  double bottomOffset() const { return bottomOffset_; }
  void setBottomOffset(double v);
  const platform::Color& colorLeft() const { return colorLeft_; }
  void setColorLeft(platform::Color c);
  const platform::Color& colorRight() const { return colorRight_; }
  void setColorRight(platform::Color c);
  const platform::ImageRef& interactionImage() const { return interactionImage_; }
  void setInteractionImage(platform::ImageRef image);
  double colorAlpha() const { return colorAlpha_; }
  void setColorAlpha(double v);
  // Replacing the data with as many items keeps the hovered column and its
  // delete button (the columns stand where they stood); data of another
  // length ends the hover (index none, reported).
  const std::vector<Item>& data() const { return data_; }
  void setData(std::vector<Item> data);
  const std::vector<std::string>& legendLabelsX() const { return legendLabelsX_; }
  void setLegendLabelsX(std::vector<std::string> labels);
  // Five value labels, from the bottom up.
  const std::vector<std::string>& legendLabelsY() const { return legendLabelsY_; }
  void setLegendLabelsY(std::vector<std::string> labels);
  double gridLineWidth() const { return gridLineWidth_; }
  void setGridLineWidth(double v);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double v);

  // Hover state, written by the view only.
  std::optional<int> index() const { return index_; }
  const std::optional<platform::Rect>& deleteRect() const { return deleteRect_; }
  bool mouseInDeletionRect() const { return mouseInDeletionRect_; }

  // Called when the hovered column changes or the pointer leaves the chart.
  std::function<void()> indexChanged;
  // Called on a click inside the delete button of a hovered column.
  std::function<void()> clickedInRect;

  // The scale maximum of the data: above the largest value, a leading digit
  // plus one in a power of ten times a power of 1024 (40 MiB without data).
  // Saturates at the largest 64-bit number (from about 10^19 on).
  std::uint64_t calculateMax() const { return scaleMaximum(data_); }
  static std::uint64_t scaleMaximum(const std::vector<Item>& data);

  // Geometry of the current bounds and data.
  double gap() const;       // between pairs: 24 - n / 2
  double barWidth() const;  // one bar
  double columnStep() const { return 2 * barWidth() + gap(); }
  BarColumn barColumn(std::size_t i) const;
  // The column under a point, absent outside the columns: column i reaches
  // from the left edge of its highlighted band to the next column's.
  std::optional<int> columnAt(platform::Point p) const;
  platform::Rect deleteRectFor(int column) const;

  // The labels under the columns as drawn, one per column ("" where none is
  // drawn): whole where every label fits its column's step (with a little
  // room between neighbours), else each cut to its first three letters
  // when those fit, else every k-th label whole, k as small as lets them
  // fit. A label is never cut mid-letter by its box.
  static std::vector<std::string> fittedLabels(const std::vector<std::string>& labels, double step,
                                               const std::function<double(const std::string&)>& width);
  // Everything the view paints for its current state.
  DrawList drawing() const;
  void drawGrid(double chartHeight, DrawList& list) const;
  void drawLegends(double chartHeight, DrawList& list) const;
  void drawHoverColumn(double left, double right, DrawList& list) const;

  // platform::View.
  void draw(platform::GraphicsContext& context, const platform::Rect& dirty) override;
  void layout() override;
  void viewDidChangeEffectiveAppearance() override;
  // The number of columns, their centres ("column-x", comma-separated), the
  // labels and those drawn ("labels-drawn"), the hovered column and its delete button, in widget coordinates.
  void describe(Facts& facts) const override;
  void mouseMoved(const platform::MouseEvent& event) override;
  void mouseDown(const platform::MouseEvent& event) override;
  void mouseExited(const platform::MouseEvent& event) override;

 private:
  void endHover();
  double bandLeft(std::size_t i) const;

  std::optional<int> trackingArea_;
  platform::TextAttributes textFontAttributes_;
  double leftOffset_ = 64;
  double rightOffset_ = 16;
  double topOffset_ = 16;
  double bottomOffset_ = 16;
  platform::Color colorLeft_ = platform::Color::system("greenColor");
  platform::Color colorRight_ = platform::Color::system("redColor");
  platform::ImageRef interactionImage_;
  double colorAlpha_ = 0.5;
  std::vector<Item> data_;
  std::vector<std::string> legendLabelsX_;
  std::vector<std::string> legendLabelsY_;
  double gridLineWidth_ = 0.5;
  double lineWidth_ = 1.0;
  std::optional<int> index_;
  std::optional<platform::Rect> deleteRect_;
  bool mouseInDeletionRect_ = false;
};

}  // namespace Vistel
