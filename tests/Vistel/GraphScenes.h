#pragma once
// Graphs set up the same way by the pixel tests and by the probe that shows
// them on an X server. Header-only.

#include <memory>
#include <string>

#include "Vistel/Graphs/BarPlotter.h"
#include "Vistel/Graphs/GraphView.h"
#include "Vistel/Graphs/PercentageBarPlotter.h"
#include "Vistel/Graphs/PointAndValueAxes.h"
#include "Vistel/Graphs/PositiveNegativePlotter.h"
#include "Vistel/Graphs/StraightLinePlotter.h"
#include "Vistel/Graphs/TextAxis.h"

namespace graph_scenes {

// A graph with its range fixed at 0..100, no value labels and no inner grid
// lines.
inline std::unique_ptr<Vistel::GraphView> fixedRangeGraph(const platform::Rect& frame) {
  auto g = std::make_unique<Vistel::GraphView>(frame);
  g->setScaleMode(Vistel::ScaleMode::none);
  g->setMaxValue(100);
  g->gridOptions().horizontalSegments = 0;
  g->gridOptions().verticalSegments = 0;
  g->gridOptions().drawTopLine = false;
  g->setLabelsEnabled(false);
  return g;
}

// A centred text axis with filled labels "1" to "31", one per day.
inline std::shared_ptr<Vistel::TextAxis> dayAxis() {
  auto axis = std::make_shared<Vistel::TextAxis>();
  axis->alignMode = Vistel::TextAlignMode::centered;
  axis->fillLabel = true;
  for (int i = 1; i <= 31; ++i) axis->texts.push_back(std::to_string(i));
  return axis;
}

// 31 values rising from 10 by 3, with a zero at index 5 and a gap at 9.
inline Vistel::Series dayValues() {
  Vistel::Series values;
  for (int i = 0; i < 31; ++i) values.push_back(10 + 3 * i);
  values[5] = 0;
  values[9] = std::nullopt;
  return values;
}

// Lines over a point axis (ticks and labels at 25 and 75): a translucent
// green band from half to seven tenths of the width, a red straight line
// and a positive/negative line around 50 (blue above, orange below), both
// two points wide; the plotters are added in that order, without data.
struct LineScene {
  std::shared_ptr<Vistel::PercentageBarPlotter> band;
  std::shared_ptr<Vistel::StraightLinePlotter> line;
  std::shared_ptr<Vistel::PositiveNegativePlotter> trend;
};
inline LineScene addLines(Vistel::GraphView& g) {
  using platform::Color;
  g.setAxisX(std::make_shared<Vistel::PointAxis>(
      std::vector<std::shared_ptr<Vistel::AxisPoint>>{std::make_shared<Vistel::AxisPoint>(25, "Q1"),
                                                      std::make_shared<Vistel::AxisPoint>(75, "Q3")},
      100));
  LineScene s;
  s.band = std::make_shared<Vistel::PercentageBarPlotter>(Color::rgba(0, 0.6, 0));
  s.band->start = 0.5;
  s.band->end = 0.7;
  s.line =
      std::make_shared<Vistel::StraightLinePlotter>(std::vector<Color>{Color::rgba(1, 0, 0), Color::rgba(1, 0, 0)});
  s.line->fillArea = false;
  s.line->lineWidth = 2;
  s.trend = std::make_shared<Vistel::PositiveNegativePlotter>(Color::rgba(0, 0, 1), Color::rgba(1, 0.5, 0));
  s.trend->initial = 50;
  s.trend->lineWidth = 2;
  g.addPlotter(s.band);
  g.addPlotter(s.line);
  g.addPlotter(s.trend);
  return s;
}

}  // namespace graph_scenes
