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

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>
#include <cmath>

#include "bench/GraphBenchSupport.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/LayerRenderer.h"

namespace {

using namespace graph_bench;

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

int main(int argc, char** argv) { return runGraphBenchmarks(argc, argv); }
