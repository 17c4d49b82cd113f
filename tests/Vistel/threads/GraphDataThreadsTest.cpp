// A graph fed from another thread while the main thread draws it.

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "Vistel/Graphs/BarPlotter.h"
#include "Vistel/Graphs/ColorizedSegmentPlotter.h"
#include "Vistel/Graphs/CurvedLinePlotter.h"
#include "Vistel/Graphs/GraphView.h"
#include "Vistel/Graphs/StraightLinePlotter.h"
#include "tests/support/VirtualRunLoop.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace Vistel;

// Checks that plotters can take new data from a worker thread while the main thread draws the
// graph that holds them. A worker calls setData in a tight loop as the main thread runs its loop,
// redraws, or does both. After the join the main loop runs once more, and only then are the
// results compared with the last data set, since which earlier values got drawn depends on timing.
TEST(GraphDataThreads, DataSetOnAWorkerIsDrawnOnTheMainThread) {
  testing_support::qtApplication();
  testing_support::VirtualTimeEnvironment time;
  GraphView graph(platform::Rect::make(0, 0, 300, 100));
  graph.setAutoCalculateMax(true);
  auto plotter = std::make_shared<CurvedLinePlotter>();
  graph.addPlotter(plotter);

  // Atomic because the worker writes it while the main thread polls it; a plain bool would be a
  // data race.
  std::atomic<bool> done = false;
  std::thread worker([&] {
    for (int i = 1; i <= 300; ++i) plotter->setData(Series(60, double(i)));
    done = true;
  });
  while (!done) time.loop().runPending();  // draws while the data keeps changing
  worker.join();
  // The worker can set its last data and the flag just after a pass of the loop above, so that
  // data may still be waiting here.
  time.loop().runPending();

  EXPECT_EQ(graph.maxValue(), 310);  // from the last data: 300, one step up
  ASSERT_TRUE(plotter->strokeLayer());
  EXPECT_EQ(plotter->drawnData().size(), 60u);
  EXPECT_EQ(plotter->drawnData().front(), 300);
  graph.removeAllPlotters();
  std::thread late([&] { plotter->setData({1, 2}); });  // after removal: reaches nobody
  late.join();
  time.loop().runPending();
  // The late values peak at 2, so an unchanged 310 shows they did not count.
  EXPECT_EQ(graph.maxValue(), 310);
}

TEST(GraphDataThreads, AWorkerFeedsTwoPlottersWhileTheirGraphDraws) {
  testing_support::qtApplication();
  testing_support::VirtualTimeEnvironment time;
  GraphView graph(platform::Rect::make(0, 0, 300, 100));
  graph.setAutoCalculateMax(true);
  auto bars = std::make_shared<BarPlotter>(platform::Color::rgba(0, 0, 1));
  auto line = std::make_shared<StraightLinePlotter>();
  graph.addPlotter(bars);
  graph.addPlotter(line);

  std::atomic<bool> done = false;
  std::thread worker([&] {
    for (int i = 1; i <= 200; ++i) {
      bars->setData(Series(31, double(i)));
      // Half the bars' value: the last round, i = 200, gives bars of 200 and a line at 100.
      line->setData(Series(60, double(i) / 2));
    }
    done = true;
  });
  // Draws, and reads what the plotters show, while the data keeps changing.
  while (!done) {
    time.loop().runPending();
    graph.redraw();
    graph.calculateMax();
  }
  worker.join();
  time.loop().runPending();

  EXPECT_EQ(bars->drawnData(), Series(31, 200.0));
  EXPECT_EQ(line->drawnData(), Series(60, 100.0));
  EXPECT_EQ(bars->barLayers().size(), 31u);
  // The higher plotter decides: the bars' 200, one step up, not the line's 100.
  EXPECT_EQ(graph.maxValue(), 210);
}

TEST(GraphDataThreads, SegmentsKeepTheirOwnSnapshotWhileNewDataArrives) {
  testing_support::qtApplication();
  testing_support::VirtualTimeEnvironment time;
  GraphView graph(platform::Rect::make(0, 0, 300, 100));
  graph.setScaleMode(ScaleMode::none);
  graph.setMaxValue(100);
  auto segments = std::make_shared<ColorizedSegmentPlotter>(
      std::vector<ColorRange>{{0, 50, platform::Color::rgba(0, 1, 0)}, {50, 100, platform::Color::rgba(1, 0, 0)}},
      Series{});
  graph.addPlotter(segments);
  std::thread worker([&] {
    // Length and value change on different rhythms, so a mix of two updates would differ from
    // both. The last round, i = 199, is odd and leaves remainder 1 by 3.
    for (int i = 0; i < 200; ++i) segments->setData(Series(i % 2 ? 40 : 20, i % 3 ? 80.0 : 20.0));
  });
  // Not paced against the worker: either side may finish first.
  for (int i = 0; i < 200; ++i) graph.redraw();
  worker.join();
  time.loop().runPending();
  ASSERT_EQ(segments->segmentLayers().size(), 1u);  // the last data: 40 values of 80
  // 80 lies in the 50 to 100 range, whose colour is red.
  EXPECT_EQ(segments->segmentLayers()[0]->fillColor(), platform::Color::rgba(1, 0, 0));
}

}  // namespace
