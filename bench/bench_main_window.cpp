// The main window's pages on a controller whose interfaces are this
// machine's and whose connections are scripted, with settings and history in
// a temporary folder, offscreen (QT_QPA_PLATFORM=offscreen unless set).
//
//   BM_OverviewUpdate/N          one tick of the overview page with N sockets
//   BM_ConnectionsReload/N       the connections page's reload with N
//                                sockets; counters: widgets alive, RSS (MiB)
//   BM_TrafficOverviewReload/N   the traffic overview's rebuild with 400 days
//                                of history on each of N interfaces
//   BM_PeriodPageLoadAndDraw     the current month's page: load and paint
//   BM_WindowOpenToFirstPaint    a new main window opened and painted once
//   BM_PeriodSelections          100 period choices; counters: period pages
//                                alive, observers left, widgets alive

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QPixmap>
#include <filesystem>
#include <fstream>
#include <string>

#include "Ostravo_Pro/Core/Controller.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/Windows/ConnectionsViewController.h"
#include "Ostravo_Pro/Windows/MainWindow.h"
#include "Ostravo_Pro/Windows/OverviewViewController.h"
#include "Ostravo_Pro/Windows/TrafficOverviewViewController.h"
#include "Ostravo_Pro/Windows/TrafficViewController.h"
#include "bench/AppBenchSupport.h"
#include "platform/core/Calendar.h"
#include "platform/core/Clock.h"
#include "platform/core/UserDefaults.h"
#include "tests/Ostravo_Pro/FakeMonitors.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Resident memory in MiB. The kernel gives the figure in kB after the six characters of the label,
// and stod skips the blanks and stops at the unit, so a line with 20480 kB yields 20. The result
// is 0 where the file or the line is missing.
double rssMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// A controller on this machine's interfaces with N scripted sockets.
struct Setup {
  // Members are built in this order and destroyed in reverse, so the folder exists before the
  // settings root is placed in it and outlives everything that keeps files there.
  testing_support::TempFolder folder;
  platform::ScopedDefaultsRoot defaults{folder.path() / "config"};
  std::shared_ptr<testing_support::FakeConnectionsController> connections =
      std::make_shared<testing_support::FakeConnectionsController>();
  std::shared_ptr<Ostravo::Controller> controller;

  explicit Setup(std::size_t sockets) {
    // Comes after the defaults root has moved into the folder, so that settings cached by an
    // earlier benchmark are not carried into this one.
    Ostravo::Settings::resetCache();
    Sondex::NetworkConnection row;
    row.networkProtocol = Sondex::NetworkProtocol::tcp;
    row.foreign = "203.0.113.7";
    // Every row is a copy of the same one, so the sockets differ in nothing but their position.
    connections->rows.assign(sockets, row);
    Ostravo::Controller::Dependencies parts;
    parts.database = std::make_shared<Ostravo::Database>(folder.path() / "Persistence.sqlite");
    parts.processor = std::make_shared<testing_support::FakeProcessorController>();
    parts.connections = connections;
    // The completion is dropped without being called, so no address lookup leaves the machine or
    // ends during a measurement.
    parts.addressLookup = [](Sondex::Ip::Completion) {};
    controller = Ostravo::Controller::make(std::move(parts));
    controller->container().setInterval(std::nullopt);
  }
  ~Setup() {
    // The controller goes first, while the folder and the defaults root still stand. Pages and
    // windows are declared after the Setup in each benchmark, so they have released their share of
    // it by then.
    controller.reset();
    Ostravo::Settings::resetCache();
  }
};

// Brings a page to the state after it appeared, at a fixed size so that runs compare. The
// controller is set before the view is first asked for. The widget itself is not shown, and the
// caller has to send viewDidDisappear.
template <class Page>
std::unique_ptr<Page> appear(const std::shared_ptr<Ostravo::Controller>& controller) {
  auto page = std::make_unique<Page>();
  page->setController(controller);
  page->view()->resize(690, 600);
  page->viewWillAppear();
  page->viewDidAppear();
  return page;
}

void BM_OverviewUpdate(benchmark::State& state) {
  Setup setup(static_cast<std::size_t>(state.range(0)));
  auto page = appear<Ostravo::OverviewViewController>(setup.controller);
  for (auto _ : state) page->update();
  page->viewDidDisappear();
}

void BM_ConnectionsReload(benchmark::State& state) {
  Setup setup(static_cast<std::size_t>(state.range(0)));
  auto page = appear<Ostravo::ConnectionsViewController>(setup.controller);
  page->view()->show();
  for (auto _ : state) {
    page->reloadConnections();
    // Kept inside the timed loop so that layout and painting posted by the reload count towards
    // it.
    QCoreApplication::processEvents();
  }
  state.counters["widgets_alive"] = static_cast<double>(QApplication::allWidgets().size());
  state.counters["rss_MiB"] = rssMiB();
  page->viewDidDisappear();
}

// Writes one entry per interface for today and each of the 399 days before, so 50 interfaces make
// 20,000 entries. Stepping by calendar day rather than by 86,400 seconds keeps a clock change from
// skipping or repeating a date.
void fillHistory(Ostravo::Controller& controller, int interfaces) {
  const double now = platform::clock().now();
  platform::Calendar gregorian(platform::Calendar::Kind::gregorian);
  for (int k = 0; k < 400; ++k) {
    auto c = gregorian.components(gregorian.adding(platform::CalendarField::day, -k, now).value_or(now));
    for (int i = 0; i < interfaces; ++i) {
      // The first name is the current adapter's where there is one, so its history is filled too.
      // Three interfaces give that identifier, if1 and if2, or if0, if1 and if2 without an
      // adapter.
      const std::string name =
          i == 0 && controller.adapter() ? controller.adapter()->identifier() : "if" + std::to_string(i);
      controller.database().cache().set(name, int(*c.day), int(*c.month), int(*c.year), 1000 + k, 100 + k);
    }
  }
  // Announced once after the whole fill, not for each entry.
  controller.trafficHistoryChanged();
}

void BM_TrafficOverviewReload(benchmark::State& state) {
  Setup setup(0);
  fillHistory(*setup.controller, static_cast<int>(state.range(0)));
  auto page = appear<Ostravo::TrafficOverviewViewController>(setup.controller);
  for (auto _ : state) page->reloadStatistics();
  page->viewDidDisappear();
}

void BM_PeriodPageLoadAndDraw(benchmark::State& state) {
  Setup setup(0);
  fillHistory(*setup.controller, 1);
  auto page = std::make_unique<Ostravo::TrafficViewController>();
  // The period is set before the controller and the view, which is why this page is not made
  // through appear.
  page->dataMode = Ostravo::TrafficDataMode::currentMonth;
  page->setController(setup.controller);
  page->view()->resize(690, 600);
  page->viewDidAppear();
  for (auto _ : state) {
    page->doubleGraph->setData({});  // the next load hands the graph new data
    page->refresh();
    // grab paints the widget at once even though it was never shown, so the drawing falls within
    // the iteration without an event loop.
    QPixmap picture = page->doubleGraph->grab();
    benchmark::DoNotOptimize(picture);
  }
  page->viewDidDisappear();
}

void BM_WindowOpenToFirstPaint(benchmark::State& state) {
  Setup setup(100);
  for (auto _ : state) {
    // The window lives for one iteration, so closing it is timed along with opening and painting;
    // the controller is shared by all iterations.
    Ostravo::MainWindow window;
    window.open(setup.controller);
    QPixmap picture = window.windowController()->window()->grab();
    benchmark::DoNotOptimize(picture);
  }
}

void BM_PeriodSelections(benchmark::State& state) {
  Setup setup(100);
  Ostravo::MainWindow window;
  window.open(setup.controller);
  auto& split = *window.windowController()->splitViewController();
  const char* keys[] = {"CURRENT_WEEK", "PREVIOUS_WEEK", "CURRENT_MONTH", "PREVIOUS_MONTH", "LAST_YEAR"};
  // A weak pointer, so that watching the page does not itself keep it alive.
  std::weak_ptr<platform::ViewController> first;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      // Each key comes up 20 times in 100 choices and never twice in a row, even from one
      // iteration to the next (index 99 picks the last key, index 0 the first), so every choice
      // changes the period.
      split.sideBar().select(platform::mainBundle().localizedString(keys[i % 5]));
      if (i == 0) first = split.contentPane().currentViewController();
    }
  }
  // Read while the window is still open: 1 means the page of the last iteration's first choice is
  // still held after 99 further choices.
  state.counters["first_page_alive"] = first.expired() ? 0 : 1;
  state.counters["observers"] = static_cast<double>(setup.controller->observerCount());
  state.counters["widgets_alive"] = static_cast<double>(QApplication::allWidgets().size());
}

BENCHMARK(BM_OverviewUpdate)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConnectionsReload)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrafficOverviewReload)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeriodPageLoadAndDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowOpenToFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeriodSelections)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return app_bench::runAppBenchmarks(argc, argv); }
