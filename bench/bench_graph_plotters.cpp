// The library's other plotters, axes and the LED history view drawn into a
// picture (layers rebuilt, then painted), each beside the application's own
// curve graph and month bar graph in the same run, at scale 1 and 2:
// - two 60-sample straight lines;
// - 31 bars with a centred 31-label text axis, one label selected;
// - 31 gradient, capsule and multi-colour bars;
// - 60 values alternating between two colour ranges (segments);
// - a time axis with 52 weekly samples, and one with 12 months;
// - the LED view with 60 values;
// - one bar 2,000,000 points tall and one 200 points tall in the same graph;
// - one month name for a time axis label.

#include <benchmark/benchmark.h>

#include <QImage>
#include <cmath>

#include "Vistel/Graphs/BarPlotter.h"
#include "Vistel/Graphs/ColorizedSegmentPlotter.h"
#include "Vistel/Graphs/GradientBarPlotters.h"
#include "Vistel/Graphs/HistoryView.h"
#include "Vistel/Graphs/MultiColorBarPlotter.h"
#include "Vistel/Graphs/StraightLinePlotter.h"
#include "Vistel/Graphs/TextAxis.h"
#include "Vistel/Graphs/TimeAxis.h"
#include "bench/GraphBenchSupport.h"
#include "platform/core/Calendar.h"

namespace {

using namespace graph_bench;

// A 600 x 200 graph with a one-pixel 4 x 4 grid and no value labels.
std::unique_ptr<GraphView> plainGraph() {
  auto g = std::make_unique<GraphView>(platform::Rect::make(0, 0, 600, 200));
  g->gridOptions().gridLineWidth = Constants::onePixel();
  g->setLabelsEnabled(false);
  return g;
}

Series monthValues() {
  Series values;
  for (int i = 0; i < 31; ++i) values.push_back(50 + 40 * std::sin(i / 3.0));
  return values;
}

// Sets the data, runs the queued draw, and fixes the range.
void feed(GraphView& g, IDataPlotter& plotter, Series values, double max) {
  plotter.setData(std::move(values));
  g.setMaxValue(max);
  loop().loop().runPending();
}

void drawLoop(benchmark::State& state, GraphView& g) {
  const double scale = double(state.range(0));
  for (auto _ : state) {
    g.redraw();
    QImage image = g.renderToImage(scale);
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BM_CurveGraph(benchmark::State& state) {
  auto g = overviewGraph();
  drawLoop(state, *g);
}
BENCHMARK(BM_CurveGraph)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_MonthBarGraph(benchmark::State& state) {
  auto g = monthGraph();
  const double scale = double(state.range(0));
  for (auto _ : state) {
    QImage image = g->renderToImage(scale);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_MonthBarGraph)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_StraightLines(benchmark::State& state) {
  auto g = overviewGraph();
  g->removeAllPlotters();
  for (const Color& c : {Color::rgba(0.2, 0.5, 1), Color::rgba(1, 0.3, 0.3)}) {
    auto p = std::make_shared<StraightLinePlotter>(std::vector<Color>{c, c});
    p->fillColors = {c.withAlpha(0.2), c.withAlpha(0.1)};
    p->lineWidth = 2 * Constants::onePixel();
    g->addPlotter(p);
  }
  const auto [down, up] = overviewRates();
  g->secondPlotter()->setData(up);
  feed(*g, *g->firstPlotter(), down, 700000);
  drawLoop(state, *g);
}
BENCHMARK(BM_StraightLines)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_BarsWithTextAxis(benchmark::State& state) {
  auto g = plainGraph();
  auto axis = std::make_shared<TextAxis>();
  axis->alignMode = TextAlignMode::centered;
  axis->fillLabel = true;
  for (int i = 1; i <= 31; ++i) axis->texts.push_back(std::to_string(i));
  g->setAxisX(axis);
  axis->setSelectedIndex(12);
  auto bars = std::make_shared<BarPlotter>(Color::system("systemBlueColor"));
  g->addPlotter(bars);
  feed(*g, *bars, monthValues(), 100);
  drawLoop(state, *g);
}
BENCHMARK(BM_BarsWithTextAxis)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

template <typename Plotter>
void drawBars(benchmark::State& state, std::shared_ptr<Plotter> bars) {
  auto g = plainGraph();
  g->addPlotter(bars);
  feed(*g, *bars, monthValues(), 100);
  drawLoop(state, *g);
}

const std::vector<Color> kGradient{Color::rgb255(217, 87, 169), Color::rgb255(243, 143, 67)};

void BM_GradientBars(benchmark::State& state) { drawBars(state, std::make_shared<GradientBarPlotter>(kGradient)); }
BENCHMARK(BM_GradientBars)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_CapsuleBars(benchmark::State& state) { drawBars(state, std::make_shared<CapsulePlotter>(kGradient)); }
BENCHMARK(BM_CapsuleBars)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_MultiColorBars(benchmark::State& state) {
  drawBars(state,
           std::make_shared<MultiColorBarPlotter>(std::vector<ColorRange>{{0, 40, Color::system("systemGreenColor")},
                                                                          {40, 70, Color::system("systemOrangeColor")},
                                                                          {70, 100, Color::system("systemRedColor")}}));
}
BENCHMARK(BM_MultiColorBars)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_ColourSegments(benchmark::State& state) {
  auto g = plainGraph();
  auto segments = std::make_shared<ColorizedSegmentPlotter>(
      std::vector<ColorRange>{{0, 50, Color::system("systemGreenColor").withAlpha(0.6)},
                              {50, 100, Color::system("systemRedColor").withAlpha(0.6)}},
      Series{});
  g->addPlotter(segments);
  Series values;
  for (int i = 0; i < 60; ++i) values.push_back(i % 2 ? 80 : 20);
  feed(*g, *segments, values, 100);
  drawLoop(state, *g);
}
BENCHMARK(BM_ColourSegments)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void drawTimeAxis(benchmark::State& state, TimePeriod period, std::vector<double> timestamps) {
  auto g = plainGraph();
  auto axis = std::make_shared<TimeAxis>();
  axis->period = period;
  axis->timestamps = std::move(timestamps);
  g->setAxisX(axis);
  drawLoop(state, *g);
}

constexpr double kNewYear2024 = 1704067200;  // 1 January 2024, 00:00 UTC

void BM_TimeAxisWeekly(benchmark::State& state) {
  std::vector<double> weeks;
  for (int i = 52; i > 0; --i) weeks.push_back(kNewYear2024 - i * 7 * 86400.0);
  drawTimeAxis(state, TimePeriod::weekly, weeks);
}
BENCHMARK(BM_TimeAxisWeekly)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_TimeAxisMonths(benchmark::State& state) {
  std::vector<double> months;
  platform::Calendar calendar(platform::Calendar::Kind::gregorian, "UTC");
  for (int i = 12; i > 0; --i) months.push_back(*calendar.adding(platform::CalendarField::month, -i, kNewYear2024));
  drawTimeAxis(state, TimePeriod::lastYear, months);
}
BENCHMARK(BM_TimeAxisMonths)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_LedHistory(benchmark::State& state) {
  HistoryView view(platform::Rect::make(0, 0, 300, 48));
  std::vector<double> values;
  for (int i = 0; i < 60; ++i) values.push_back(50 + 45 * std::sin(i / 4.0));
  const double scale = double(state.range(0));
  for (auto _ : state) {
    view.setData(values);
    QImage image = view.renderToImage(scale);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_LedHistory)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One translucent bar as tall as the plot (200 points) or ten thousand
// times taller (2,000,000 points, cut off by the view).
void BM_TallBar(benchmark::State& state) {
  auto g = plainGraph();
  auto bar = std::make_shared<BarPlotter>(Color::system("systemBlueColor"));
  g->addPlotter(bar);
  feed(*g, *bar, {double(state.range(1)) * 100}, 100);
  drawLoop(state, *g);
}
BENCHMARK(BM_TallBar)->Args({1, 1})->Args({1, 10000})->Args({2, 1})->Args({2, 10000})->Unit(benchmark::kMicrosecond);

// One month name, as the time axis asks for each label (the formatter is
// made once per thread and zone).
void BM_MonthLabel(benchmark::State& state) {
  double t = kNewYear2024;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Utilities::monthLabel(t));
    t += 86400 * 7;
  }
}
BENCHMARK(BM_MonthLabel)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  platform::setCurrentTimeZone("UTC");
  return runGraphBenchmarks(argc, argv);
}
