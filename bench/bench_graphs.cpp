// Drawing the application's graphs into a picture: the overview page's
// graph (two curved lines over their areas, 60 samples each, grid and
// maximum label) and a month's traffic as a double bar graph (31 pairs with
// labels, one column hovered). Each is measured whole (layers or drawing
// list rebuilt, then painted) and in its halves, at scale 1 and 2.
//
// Qt's raster engine splits every translucent fill taller than about 96
// pixel rows across its global thread pool and waits for it; where waking a
// thread is slow that dominates the bar graph's time. The last benchmark
// paints the same list on a thread of that pool, where Qt does not split, to
// show the painting work alone.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>
#include <cmath>
#include <cstdlib>

#include "Baselith/Foundation/Images.h"
#include "Vistel/Graphs/CurvedLinePlotter.h"
#include "Vistel/Graphs/DoubleBarGraph.h"
#include "Vistel/Graphs/GraphView.h"
#include "Vistel/Look/Constants.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/LayerRenderer.h"
#include "tests/support/VirtualRunLoop.h"

namespace {

using namespace Vistel;
using platform::Color;

testing_support::VirtualTimeEnvironment& loop() {
  static testing_support::VirtualTimeEnvironment environment;
  return environment;
}

// The overview page's graph: one-pixel dashed 4 x 4 grid without top and
// bottom lines, only the maximum label, byte rates, two translucent curves.
std::unique_ptr<GraphView> overviewGraph() {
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
  Series down, up;
  for (int i = 0; i < 60; ++i) {
    down.push_back(400000 + 300000 * std::sin(i / 5.0));
    up.push_back(150000 + 100000 * std::cos(i / 3.0));
  }
  g->firstPlotter()->setData(down);
  g->secondPlotter()->setData(up);
  g->setMaxValue(700000);
  loop().loop().runPending();
  return g;
}

std::unique_ptr<DoubleBarGraph> monthGraph() {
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

void BM_CurveGraphDraw(benchmark::State& state) {
  auto g = overviewGraph();
  const double scale = double(state.range(0));
  for (auto _ : state) {
    g->redraw();
    QImage image = g->renderToImage(scale);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_CurveGraphDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_CurveGraphLayers(benchmark::State& state) {
  auto g = overviewGraph();
  for (auto _ : state) {
    g->redraw();
    benchmark::DoNotOptimize(g->layer()->sublayers().size());
  }
}
BENCHMARK(BM_CurveGraphLayers)->Unit(benchmark::kMicrosecond);

void BM_CurveGraphPaint(benchmark::State& state) {
  auto g = overviewGraph();
  g->redraw();
  const double scale = double(state.range(0));
  for (auto _ : state) {
    QImage image = g->renderToImage(scale);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_CurveGraphPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_DoubleBarGraphDraw(benchmark::State& state) {
  auto g = monthGraph();
  const double scale = double(state.range(0));
  for (auto _ : state) {
    QImage image = g->renderToImage(scale);  // the drawing list is built inside
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_DoubleBarGraphDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_DoubleBarGraphList(benchmark::State& state) {
  auto g = monthGraph();
  for (auto _ : state) {
    DrawList list = g->drawing();
    benchmark::DoNotOptimize(list.commands().size());
  }
}
BENCHMARK(BM_DoubleBarGraphList)->Unit(benchmark::kMicrosecond);

// The drawing list replayed into a picture the way the view's draw hook does.
void paintList(const DrawList& list, QImage& image) {
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(0, image.height());
  painter.scale(1, -1);
  platform::GraphicsContext context(painter);
  list.replay(context);
}

void BM_DoubleBarGraphPaint(benchmark::State& state) {
  auto g = monthGraph();
  const DrawList list = g->drawing();
  QImage image(700, 260, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    paintList(list, image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_DoubleBarGraphPaint)->Unit(benchmark::kMicrosecond);

void BM_DoubleBarGraphPaintUnsplit(benchmark::State& state) {
  auto g = monthGraph();
  const DrawList list = g->drawing();
  QImage image(700, 260, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QSemaphore done;
    QThreadPool::globalInstance()->start([&] {
      paintList(list, image);
      done.release();
    });
    done.acquire();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_DoubleBarGraphPaintUnsplit)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  platform::setApplicationAppearance(platform::AppearanceName::light);
  loop();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
