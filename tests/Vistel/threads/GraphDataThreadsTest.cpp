// A graph fed from another thread while the main thread draws it.

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "Vistel/Graphs/CurvedLinePlotter.h"
#include "Vistel/Graphs/GraphView.h"
#include "tests/support/VirtualRunLoop.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace Vistel;

TEST(GraphDataThreads, DataSetOnAWorkerIsDrawnOnTheMainThread) {
  testing_support::qtApplication();
  testing_support::VirtualTimeEnvironment time;
  GraphView graph(platform::Rect::make(0, 0, 300, 100));
  graph.setAutoCalculateMax(true);
  auto plotter = std::make_shared<CurvedLinePlotter>();
  graph.addPlotter(plotter);

  std::atomic<bool> done = false;
  std::thread worker([&] {
    for (int i = 1; i <= 300; ++i) plotter->setData(Series(60, double(i)));
    done = true;
  });
  while (!done) time.loop().runPending();  // draws while the data keeps changing
  worker.join();
  time.loop().runPending();

  EXPECT_EQ(graph.maxValue(), 310);  // from the last data: 300, one step up
  ASSERT_TRUE(plotter->strokeLayer());
  EXPECT_EQ(plotter->drawnData().size(), 60u);
  EXPECT_EQ(plotter->drawnData().front(), 300);
  graph.removeAllPlotters();
  std::thread late([&] { plotter->setData({1, 2}); });  // after removal: reaches nobody
  late.join();
  time.loop().runPending();
  EXPECT_EQ(graph.maxValue(), 310);
}

}  // namespace
