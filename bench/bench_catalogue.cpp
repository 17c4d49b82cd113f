// The other-applications catalogue and the lists without chrome: decoding a
// catalogue of 64 entries, building the window's grid of 64 tiles from it
// (a new window each time: scene, tiles, texts; the icons have no address,
// so nothing goes to the network), and one frame of a scrolling list (a
// table of 1,000 rows without background, moved by one row and painted).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <cstdlib>
#include <string>

#include "Vistel/Lists/ListVariants.h"
#include "Vistel/Marketing/OtherApps.h"
#include "Vistel/Marketing/OtherAppsWindow.h"
#include "bench/OffscreenBench.h"
#include "platform/ui/Appearance.h"

namespace {

using namespace Vistel;

std::string catalogue(int entries) {
  OtherApps document;
  for (int i = 0; i < entries; ++i) {
    const std::string n = std::to_string(i);
    document.apps.push_back({"com.example.app" + n, "Application " + n, "Ein Programm, das etwas tut (" + n + ")",
                             "An application that does something (" + n + ")", "",
                             "https://ostravo.example/apps/app" + n});
  }
  return document.encoded();
}

void BM_DecodeCatalogue64(benchmark::State& state) {
  const std::string text = catalogue(64);
  for (auto _ : state) {
    auto decoded = OtherApps::decode(text);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_DecodeCatalogue64);

void BM_DecodeCatalogueAndBuildGrid64(benchmark::State& state) {
  const std::string text = catalogue(64);
  for (auto _ : state) {
    OtherAppsViewController controller;
    controller.view();
    controller.setApps(OtherApps::decode(text)->apps);
    controller.reloadData();
    benchmark::DoNotOptimize(controller.visibleCells().size());
  }
}
BENCHMARK(BM_DecodeCatalogueAndBuildGrid64)->Unit(benchmark::kMillisecond);

void BM_ScrollingListFrame(benchmark::State& state) {
  QStandardItemModel model(1000, 3);
  for (int row = 0; row < 1000; ++row) {
    for (int column = 0; column < 3; ++column) {
      model.setItem(row, column, new QStandardItem(QString("Row %1, column %2").arg(row).arg(column)));
    }
  }
  NoBackgroundTableView table;
  table.setModel(&model);
  table.resize(600, 400);
  table.show();
  QApplication::processEvents();
  QImage frame(600, 400, QImage::Format_ARGB32_Premultiplied);
  QScrollBar* bar = table.verticalScrollBar();
  int value = 0;
  for (auto _ : state) {
    value = value >= bar->maximum() ? 0 : value + 1;
    bar->setValue(value);
    frame.fill(Qt::transparent);
    table.render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
  }
}
BENCHMARK(BM_ScrollingListFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return offscreen_bench::runBenchmarks(argc, argv, false); }
