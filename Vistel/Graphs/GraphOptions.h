#pragma once
// The label, grid and tick settings of a graph, as plain values: a change
// shows at the graph's next redraw.

#include <optional>
#include <vector>

#include "platform/core/Color.h"
#include "platform/ui/Font.h"

namespace Vistel {

struct FontOptions {
  bool showMinValue = true;
  bool showHalfValue = true;
  bool showMaxValue = true;
  platform::Font font = platform::Font::system(13, platform::Font::Weight::Semibold);
};

struct GridOptions {
  // Two device pixels, from the main screen's scale factor when made.
  double gridLineWidth = defaultGridLineWidth();
  bool drawBottomLine = true;
  bool drawTopLine = true;
  double lineDashPhase = 0;
  std::optional<std::vector<double>> lineDashPattern;  // absent: solid
  platform::Color color = platform::Color::system("separatorColor");
  int verticalSegments = 4;
  int horizontalSegments = 4;

  static double defaultGridLineWidth();
};

struct TickOptions {
  int numberOfTicks = 0;
  bool enableSmallTicks = true;
  std::vector<platform::Color> fillColors{platform::Color::system("separatorColor")};
  bool showTickMarks = false;
  double smallRadius = 1;
  double largeRadius = 2;
};

}  // namespace Vistel
