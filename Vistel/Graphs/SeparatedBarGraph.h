#pragma once
// Charts two series on the two sides of a middle line: the upper series as
// bars growing upward from the middle, the lower one downward, each on its
// own scale. While the pointer is over the view the bars make room for a
// left margin with five value labels, and grid lines are drawn. It draws
// itself (no sublayers), not flipped: y grows upward. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "Vistel/Graphs/DrawList.h"
#include "platform/core/Color.h"
#include "platform/ui/View.h"

namespace Vistel {

class SeparatedBarGraph : public platform::View {
 public:
  explicit SeparatedBarGraph(const platform::Rect& frame = {});

  // Every setter marks the whole view for redisplay.
  double maxTop() const { return maxTop_; }
  void setMaxTop(double v);
  double maxBottom() const { return maxBottom_; }
  void setMaxBottom(double v);
  bool mouseEntered() const { return mouseEntered_; }
  void setMouseEntered(bool on);
  double mouseOffset() const { return mouseOffset_; }
  void setMouseOffset(double v);
  const std::vector<double>& dataTop() const { return dataTop_; }
  void setDataTop(std::vector<double> data);
  const std::vector<double>& dataBottom() const { return dataBottom_; }
  void setDataBottom(std::vector<double> data);
  const platform::Color& upperColor() const { return upperColor_; }
  void setUpperColor(platform::Color c);
  const platform::Color& lowerColor() const { return lowerColor_; }
  void setLowerColor(platform::Color c);
  double colorAlpha() const { return colorAlpha_; }
  void setColorAlpha(double v);
  // Five labels: top, three quarters, middle, bottom, one quarter.
  const std::vector<std::string>& legendLabelsY() const { return legendLabelsY_; }
  void setLegendLabelsY(std::vector<std::string> labels);

  const std::optional<int>& area() const { return area_; }

  DrawList drawing() const;
  void drawGrid(DrawList& list) const;
  void drawLegends(DrawList& list) const;
  void drawUpperBars(DrawList& list) const;
  void drawLowerBars(DrawList& list) const;
  void drawMiddleLine(DrawList& list) const;

  void draw(platform::GraphicsContext& context, const platform::Rect& dirty) override;
  void updateTrackingAreas() override;
  void mouseEntered(const platform::MouseEvent& event) override;
  void mouseExited(const platform::MouseEvent& event) override;

 private:
  void installTrackingArea();
  void drawBars(const std::vector<double>& values, double max, const platform::Color& color, bool upper,
                DrawList& list) const;

  std::optional<int> area_;
  double maxTop_ = 2048;
  double maxBottom_ = 2048;
  bool mouseEntered_ = false;
  double mouseOffset_ = 64;
  std::vector<double> dataTop_;
  std::vector<double> dataBottom_;
  platform::Color upperColor_ = platform::Color::system("greenColor");
  platform::Color lowerColor_ = platform::Color::system("redColor");
  double colorAlpha_ = 0.5;
  std::vector<std::string> legendLabelsY_;
};

}  // namespace Vistel
