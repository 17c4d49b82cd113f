#pragma once
// Charts one series of signed 32-bit values as one bar per value, with a
// frame, three grid lines, five value labels at the left and an optional
// label under each bar. The scale is the next multiple of 100 above the
// largest value. It draws itself (no sublayers, no pointer handling), not
// flipped: y grows upward. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Vistel/Graphs/DrawList.h"
#include "platform/core/Color.h"
#include "platform/ui/View.h"

namespace Vistel {

class BarGraph : public platform::View {
 public:
  explicit BarGraph(const platform::Rect& frame = {});

  // Offsets and labels are stored only: they show at the next drawing.
  double leftOffset() const { return leftOffset_; }
  void setLeftOffset(double v) { leftOffset_ = v; }
  double topOffset() const { return topOffset_; }
  void setTopOffset(double v) { topOffset_ = v; }
  double bottomOffset() const { return bottomOffset_; }
  void setBottomOffset(double v) { bottomOffset_ = v; }
  const std::vector<std::string>& labels() const { return labels_; }
  void setLabels(std::vector<std::string> labels) { labels_ = std::move(labels); }
  // These mark the whole view for redisplay.
  const platform::Color& color() const { return color_; }
  void setColor(platform::Color c);
  double alpha() const { return alpha_; }
  void setAlpha(double v);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double v);
  const std::vector<std::int32_t>& data() const { return data_; }
  void setData(std::vector<std::int32_t> data);

  // The next multiple of 100 strictly above the largest value (100 without
  // a positive value); the largest 32-bit number where that does not fit.
  std::int32_t calculateMax() const;
  double gap() const;       // 24 - n / 2
  double barWidth() const;  // (W - L - 3 - (n - 1) gap) / n

  DrawList drawing() const;
  void drawGrid(double chartHeight, DrawList& list) const;
  void drawLegends(std::int32_t max, double chartHeight, DrawList& list) const;

  void draw(platform::GraphicsContext& context, const platform::Rect& dirty) override;

 private:
  double leftOffset_ = 48;
  double topOffset_ = 16;
  double bottomOffset_ = 16;
  platform::Color color_ = platform::Color::system("redColor");
  double alpha_ = 0.5;
  double lineWidth_ = 1.0;
  std::vector<std::int32_t> data_;
  std::vector<std::string> labels_;
};

}  // namespace Vistel
