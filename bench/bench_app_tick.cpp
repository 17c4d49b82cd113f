// One refresh tick of the application with the default widget row
// ("1,N_S_UL,N_S_DL") drawn, as the program runs it on its event loop: the
// network controller samples the kernel's counters, the processor controller
// reads the host's load (and counts the tasks while a widget shows them, and
// walks the processes while a window that shows them holds a request), the
// controller counts the traffic, the application delegate updates the row,
// and the status item renders the row's picture and hands it on when it
// changed. Settings are the defaults (process collection enabled).
//
//   BM_AppTick                 the tick at rest: no window shows processes
//                              and no widget the tasks, so neither is
//                              walked nor counted
//   BM_AppTickWithProcesses    the same with a process request held, as
//                              while the processes page is on screen: the
//                              process list is sampled on every tick
//   BM_AppTickShowingTasks     the row "1,N_S_UL,TASKS": the tasks are
//                              counted (/proc listed) on every tick
//   BM_AppTickRowRedrawn       at rest, and the row's colours changed every
//                              tick, so that its picture is rendered every
//                              time (as on a busy network)
//   BM_AppOneSecondAtRest      at rest, one second of the event loop with
//                              the container's own timer per iteration, as
//                              the program runs (30 s)
//
// The time is the processor time of the whole process (every thread) per
// tick. BM_AppOneSecondAtRest is the figure to set beside
// scripts/idle-cost.sh's CPU per minute (a tick a second: ms per tick * 60 /
// 1000 = s per minute): ticks made back to back find the kernel's and the
// process's caches warm and cost a fraction of it. The counter "pictures" is
// the share of ticks that rendered a new picture. What this leaves out: the
// X server's side of showing the picture. Target: 1 ms of CPU per tick (0.1 %
// of one core at the default interval of one second).
//
// Runs offscreen (QT_QPA_PLATFORM=offscreen unless set), on this machine's
// interfaces and /proc, with settings and history in a temporary folder.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QPixmap>
#include <QTimer>
#include <filesystem>

#include "Ostravo_Pro/App/AppDelegate.h"
#include "Ostravo_Pro/Core/Resources.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Sondex/System/ProcessorController.h"
#include "bench/AppBenchSupport.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/qt/QtRunLoop.h"
#include "platform/ui/Appearance.h"
#include "tests/support/TempFolder.h"

namespace {

// onTheEventLoop: every iteration is one second of the Qt event loop with the
// container's own one-second timer, as the program runs (the event loop's
// wake-ups and caches gone cold between two ticks included); otherwise the
// ticks are made back to back.
void tick(benchmark::State& state, bool requestProcesses, bool changeRow, bool onTheEventLoop = false,
          const char* layout = nullptr) {
  testing_support::TempFolder folder;
  platform::ScopedDefaultsRoot defaults(folder.path() / "config");
  Ostravo::Settings::resetCache();
  Ostravo::Settings::wasStarted.set(true);
  if (layout) Ostravo::Settings::menuBarString.set(layout);

  Ostravo::AppDelegate::Dependencies parts;
  parts.controller.database = std::make_shared<Ostravo::Database>(folder.path() / "Persistence.sqlite");
  parts.controller.addressLookup = [](Sondex::Ip::Completion) {};
  auto app = std::make_unique<Ostravo::AppDelegate>(std::move(parts));
  app->applicationDidFinishLaunching();
  auto& container = app->controller()->container();
  // The benchmark drives the ticks, or the container's timer does.
  container.setInterval(onTheEventLoop ? std::optional<double>(1.0) : std::nullopt);
  const platform::StatusItemRef& item = app->menuBarController().mainItem()->item();
  Sondex::SamplingRequest processes;
  if (requestProcesses) processes = app->controller()->processor().requestProcesses();
  QCoreApplication::processEvents();

  std::int64_t pictures = 0;
  qint64 shown = item->renderedImage().cacheKey();
  bool dark = false;
  for (auto _ : state) {
    if (onTheEventLoop) {
      QEventLoop loop;
      QTimer::singleShot(1000, &loop, &QEventLoop::quit);
      loop.exec();
    }
    if (changeRow) {
      // Light and dark in turn change the colour of every text and icon.
      dark = !dark;
      platform::setApplicationAppearance(dark ? platform::AppearanceName::dark : platform::AppearanceName::light);
    }
    if (!onTheEventLoop) container.refresh();
    // The scheduled picture of the status item is rendered on the event loop.
    QCoreApplication::processEvents();
    if (item->renderedImage().cacheKey() != shown) {
      // A new picture becomes the tray icon, as the program does.
      shown = item->renderedImage().cacheKey();
      QIcon icon(QPixmap::fromImage(item->renderedImage()));
      benchmark::DoNotOptimize(icon);
      ++pictures;
    }
  }
  state.counters["pictures"] = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kAvgIterations);
  state.counters["row_width"] = static_cast<double>(item->renderedImage().width());
  state.counters["processes"] = static_cast<double>(app->controller()->processor().processes().size());
  processes.reset();
  platform::setApplicationAppearance("");
  app.reset();
  Ostravo::Settings::resetCache();
}

void BM_AppTick(benchmark::State& state) { tick(state, false, false); }
void BM_AppTickWithProcesses(benchmark::State& state) { tick(state, true, false); }
void BM_AppTickShowingTasks(benchmark::State& state) { tick(state, false, false, false, "1,N_S_UL,TASKS"); }
void BM_AppTickRowRedrawn(benchmark::State& state) { tick(state, false, true); }
void BM_AppOneSecondAtRest(benchmark::State& state) { tick(state, false, false, true); }

BENCHMARK(BM_AppTick)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_AppTickWithProcesses)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_AppTickShowingTasks)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_AppTickRowRedrawn)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_AppOneSecondAtRest)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->Iterations(30);

}  // namespace

int main(int argc, char** argv) { return app_bench::runAppBenchmarks(argc, argv); }
