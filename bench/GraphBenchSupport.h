#pragma once
// The graphs the graph benchmarks draw: the application's overview graph
// (two curved lines over their areas, 60 samples each) and a month's traffic
// as a double bar graph (31 pairs, one column hovered).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Baselith/Foundation/Images.h"
#include "Vistel/Graphs/CurvedLinePlotter.h"
#include "Vistel/Graphs/DoubleBarGraph.h"
#include "Vistel/Graphs/GraphView.h"
#include "Vistel/Look/Constants.h"
#include "bench/OffscreenBench.h"
#include "platform/ui/Appearance.h"

namespace graph_bench {

using namespace Vistel;
using platform::Color;

using offscreen_bench::loop;

// Download and upload rates of the overview page, 60 samples each.
inline std::pair<Series, Series> overviewRates() {
  Series down, up;
  for (int i = 0; i < 60; ++i) {
    down.push_back(400000 + 300000 * std::sin(i / 5.0));
    up.push_back(150000 + 100000 * std::cos(i / 3.0));
  }
  return {down, up};
}

// The overview page's graph: one-pixel dashed 4 x 4 grid without top and
// bottom lines, only the maximum label, byte rates, two translucent curves.
inline std::unique_ptr<GraphView> overviewGraph() {
  auto g = std::make_unique<GraphView>(platform::Rect::make(0, 0, 600, 200));
  g->gridOptions().drawTopLine = false;
  g->gridOptions().drawBottomLine = false;
  g->gridOptions().gridLineWidth = Constants::onePixel();
  g->gridOptions().lineDashPhase = 3;
  g->gridOptions().lineDashPattern = std::vector<double>{3, 3};
  g->fontOptions().showMinValue = false;
  g->fontOptions().showHalfValue = false;
  g->fontOptions().font = platform::Font::system(10);
  g->setScaleMode(ScaleMode::kilobytes);
  g->setAutoGraphMode(AutoGraphMode::byteSpeed);
  for (const Color& c : {Color::rgba(0.2, 0.5, 1), Color::rgba(1, 0.3, 0.3)}) {
    auto p = std::make_shared<CurvedLinePlotter>(std::vector<Color>{c, c}, true);
    p->fillColors = {c.withAlpha(0.2), c.withAlpha(0.1)};
    p->lineWidth = 2 * Constants::onePixel();
    g->addPlotter(p);
  }
  const auto [down, up] = overviewRates();
  g->firstPlotter()->setData(down);
  g->secondPlotter()->setData(up);
  g->setMaxValue(700000);
  loop().loop().runPending();
  return g;
}

inline std::unique_ptr<DoubleBarGraph> monthGraph() {
  auto g = std::make_unique<DoubleBarGraph>(platform::Rect::make(0, 0, 700, 260));
  std::vector<DoubleBarGraph::Item> days;
  std::vector<std::string> labels;
  for (int i = 0; i < 31; ++i) {
    days.push_back({std::uint64_t(200e6 + 150e6 * std::sin(i)), std::uint64_t(40e6 + 30e6 * std::cos(i))});
    labels.push_back(std::to_string(i + 1));
  }
  g->setData(days);
  g->setLegendLabelsX(labels);
  g->setLegendLabelsY({"0 B", "100 MB", "200 MB", "300 MB", "400 MB"});
  g->setColorLeft(Color::system("systemBlueColor"));
  g->setColorRight(Color::system("systemRedColor"));
  g->setInteractionImage(Baselith::Images::symbol("minus.circle.fill"));
  platform::MouseEvent e;
  e.location = {g->barColumn(12).pairCentre, 100};
  g->mouseMoved(e);
  return g;
}

inline int runGraphBenchmarks(int argc, char** argv) { return offscreen_bench::runBenchmarks(argc, argv, true); }

}  // namespace graph_bench
