// The settings window and its layout editor on a controller whose
// interfaces are this machine's, with settings and history in a temporary
// folder, offscreen (QT_QPA_PLATFORM=offscreen unless set).
//
//   BM_PreviewUpdate/N             one tick of the layout editor's preview
//                                  with N widgets in the row
//   BM_EditToStoredStringAndPicture  one reorder in the editor (two
//                                  neighbours swapped): the stored layout
//                                  string, the status item laid out again
//                                  and its new picture
//   BM_SettingsWindowOpenToFirstPaint  a new settings window opened with its
//                                  general page and painted once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <filesystem>
#include <string>

#include "Ostravo_Pro/App/AppDelegate.h"
#include "Ostravo_Pro/Core/Controller.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/MenuBar/MenuBarController.h"
#include "Ostravo_Pro/Windows/MenuBarSettingsViewController.h"
#include "Ostravo_Pro/Windows/SettingsWindow.h"
#include "bench/AppBenchSupport.h"
#include "platform/core/UserDefaults.h"
#include "tests/Ostravo_Pro/FakeMonitors.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

Ostravo::Controller::Dependencies parts(const fs::path& folder) {
  Ostravo::Controller::Dependencies parts;
  parts.database = std::make_shared<Ostravo::Database>(folder / "Persistence.sqlite");
  parts.processor = std::make_shared<testing_support::FakeProcessorController>();
  parts.connections = std::make_shared<testing_support::FakeConnectionsController>();
  parts.addressLookup = [](Sondex::Ip::Completion) {};
  return parts;
}

// A row of n widgets of every kind in turn.
std::string row(std::size_t n) {
  const char* entries[] = {"1,N_S_UL,N_S_DL", "0,N_S_DL", "2,N_S_DL", "3,N_S_UL", "4", "5", "6"};
  std::string layout;
  for (std::size_t i = 0; i < n; ++i) layout += (i ? ";" : "") + std::string(entries[i % 7]);
  return layout;
}

struct Setup {
  testing_support::TempFolder folder;
  platform::ScopedDefaultsRoot defaults{folder.path() / "config"};
  Setup() { Ostravo::Settings::resetCache(); }
  ~Setup() { Ostravo::Settings::resetCache(); }
};

void BM_PreviewUpdate(benchmark::State& state) {
  Setup setup;
  auto controller = Ostravo::Controller::make(parts(setup.folder.path()));
  controller->container().setInterval(std::nullopt);
  controller->container().refresh();
  Ostravo::MenuBarSettingsViewController page;
  page.setController(controller);
  page.setMenuBar(std::make_shared<Ostravo::MenuBarController>(row(std::size_t(state.range(0)))));
  page.view()->resize(600, 420);
  page.viewWillAppear();
  for (auto _ : state) page.update();
  page.viewWillDisappear();
}

void BM_EditToStoredStringAndPicture(benchmark::State& state) {
  Setup setup;
  auto menuBar = std::make_shared<Ostravo::MenuBarController>(row(8));
  Ostravo::AppDelegate::Dependencies dependencies;
  dependencies.controller = parts(setup.folder.path());
  dependencies.menuBar = menuBar;
  dependencies.terminate = [] {};
  Ostravo::AppDelegate app(std::move(dependencies));
  app.applicationDidFinishLaunching();
  app.controller()->container().setInterval(std::nullopt);
  Ostravo::MenuBarSettingsViewController page;
  page.setController(app.controller());
  page.setMenuBar(menuBar);
  page.view()->resize(600, 420);
  page.viewWillAppear();
  for (auto _ : state) {
    page.draggingSessionWillBegin(0);
    page.validateDrop(1);
    page.acceptDrop(1);
    QImage picture = app.view()->renderToImage(2);
    benchmark::DoNotOptimize(picture);
  }
  page.viewWillDisappear();
  app.applicationWillTerminate();
}

void BM_SettingsWindowOpenToFirstPaint(benchmark::State& state) {
  Setup setup;
  auto controller = Ostravo::Controller::make(parts(setup.folder.path()));
  controller->container().setInterval(std::nullopt);
  for (auto _ : state) {
    Ostravo::SettingsWindow window;
    window.open(controller);
    QPixmap picture = window.windowController()->window()->grab();
    benchmark::DoNotOptimize(picture);
    window.windowController()->window()->close();
    QCoreApplication::processEvents();
  }
}

}  // namespace

BENCHMARK(BM_PreviewUpdate)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditToStoredStringAndPicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettingsWindowOpenToFirstPaint)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return app_bench::runAppBenchmarks(argc, argv); }
