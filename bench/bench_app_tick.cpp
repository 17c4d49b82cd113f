// One refresh tick of the application with the default widget row
// ("1,N_S_UL,N_S_DL") drawn, as the program runs it on its event loop: the
// network controller samples the kernel's counters, the controller counts
// the traffic, the application delegate redraws the row, the status item
// renders the row's picture, and the picture becomes the tray icon.
// Target: under 0.5 ms of CPU time per tick (0.05 % of one core at the
// default interval of one second).
//
//   BM_AppTick                 the tick as above, processes not sampled
//   BM_AppTickWithProcesses    the same with the process list sampled on
//                              every tick (the application's default unless
//                              per-process traffic is switched off)
//
// Runs offscreen (QT_QPA_PLATFORM=offscreen unless set), on this machine's
// interfaces, with settings and history in a temporary folder.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <filesystem>

#include "Ostravo_Pro/App/AppDelegate.h"
#include "Ostravo_Pro/Core/Resources.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/qt/QtRunLoop.h"
#include "tests/Ostravo_Pro/FakeMonitors.h"

namespace {

namespace fs = std::filesystem;

class Folder {
 public:
  Folder() : path_(fs::temp_directory_path() / ("ostravo-bench-tick-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Folder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void tick(benchmark::State& state, bool sampleProcesses) {
  Folder folder;
  platform::ScopedDefaultsRoot defaults(folder.path() / "config");
  Ostravo::Settings::resetCache();
  Ostravo::Settings::disableProcesses.set(!sampleProcesses);
  Ostravo::Settings::wasStarted.set(true);

  Ostravo::AppDelegate::Dependencies parts;
  parts.controller.database = std::make_shared<Ostravo::Database>(folder.path() / "Persistence.sqlite");
  parts.controller.addressLookup = [](Sondex::Ip::Completion) {};
  if (!sampleProcesses) parts.controller.processor = std::make_shared<testing_support::FakeProcessorController>();
  auto app = std::make_unique<Ostravo::AppDelegate>(std::move(parts));
  app->applicationDidFinishLaunching();
  auto& container = app->controller()->container();
  container.setInterval(std::nullopt);  // the benchmark drives the ticks
  const platform::StatusItemRef& item = app->menuBarController().mainItem()->item();

  for (auto _ : state) {
    container.refresh();
    // The scheduled picture of the status item is rendered on the event loop.
    QCoreApplication::processEvents();
    QIcon icon(QPixmap::fromImage(item->renderedImage()));
    benchmark::DoNotOptimize(icon);
  }
  state.counters["row_width"] = static_cast<double>(item->renderedImage().width());
  app.reset();
  Ostravo::Settings::resetCache();
}

void BM_AppTick(benchmark::State& state) { tick(state, false); }
void BM_AppTickWithProcesses(benchmark::State& state) { tick(state, true); }

BENCHMARK(BM_AppTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppTickWithProcesses)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  platform::setMainBundle(Ostravo::bundle());
  platform::installQtMainRunLoop();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
