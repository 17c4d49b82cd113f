// The application's side of the helper exchange, offscreen
// (QT_QPA_PLATFORM=offscreen unless set):
//   BM_BridgeFold/N              one answer of N process names (each with a
//                                second process of its name every tenth)
//                                folded into the bridge's items, every
//                                counter risen since the previous answer
//   BM_ProcessesReload/P/I       one tick of the processes page: P processes,
//                                I traffic items (each matching a process),
//                                joined, sorted and handed to the table

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>

#include "Auxilo/Shared/Records.h"
#include "Ostravo_Pro/Core/Controller.h"
#include "Ostravo_Pro/Core/HelperBridge.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/Windows/ProcessesViewController.h"
#include "bench/AppBenchSupport.h"
#include "platform/core/UserDefaults.h"
#include "tests/Ostravo_Pro/FakeMonitors.h"
#include "tests/Ostravo_Pro/ListedProcesses.h"

namespace {

namespace fs = std::filesystem;

Ostravo::HelperBridge::Dependencies offTheBus(bool running) {
  Ostravo::HelperBridge::Dependencies deps;
  deps.isRunning = [running] { return running; };
  deps.busOwner = [] { return std::optional<std::string>(":1.1"); };
  deps.post = [](const std::string&) {};
  deps.observeBus = false;
  return deps;
}

std::vector<Auxilo::ProcessTrafficInfo> answer(std::size_t names, std::uint64_t round) {
  std::vector<Auxilo::ProcessTrafficInfo> list;
  list.reserve(names + names / 10);
  for (std::size_t i = 0; i < names; ++i) {
    std::string name = "process-" + std::to_string(i);
    list.push_back({1000 + i, name, round * (i + 1) * 100, round * (i + 1) * 40});
    if (i % 10 == 0) list.push_back({100'000 + i, name, round * 7, round * 3});
  }
  return list;
}

void BM_BridgeFold(benchmark::State& state) {
  const auto names = static_cast<std::size_t>(state.range(0));
  Ostravo::HelperBridge bridge(offTheBus(true));
  std::vector<std::vector<Auxilo::ProcessTrafficInfo>> answers;
  for (std::uint64_t r = 1; r <= 16; ++r) answers.push_back(answer(names, r));
  std::uint64_t round = 0;
  for (auto _ : state) {
    // The counters rise every answer; after 16 answers they start again
    // (counted as counters that went down: zero).
    bridge.fold(answers[round++ % answers.size()]);
  }
  state.counters["items"] = static_cast<double>(bridge.trafficItems().size());
}
BENCHMARK(BM_BridgeFold)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_ProcessesReload(benchmark::State& state) {
  const auto processes = static_cast<std::size_t>(state.range(0));
  const auto items = static_cast<std::size_t>(state.range(1));
  const fs::path folder = fs::temp_directory_path() / ("ostravo-bench-helper-pages-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  {
    platform::ScopedDefaultsRoot defaults(folder / "config");
    Ostravo::Settings::resetCache();
    auto bridge = std::make_shared<Ostravo::HelperBridge>(offTheBus(true));
    bridge->fold(answer(items, 1));
    bridge->fold(answer(items, 2));
    Ostravo::Controller::Dependencies parts;
    parts.database = std::make_shared<Ostravo::Database>(folder / "Persistence.sqlite");
    parts.processor = testing_support::ListedProcesses::numbered(processes);
    parts.connections = std::make_shared<testing_support::FakeConnectionsController>();
    parts.helper = bridge;
    parts.addressLookup = [](Sondex::Ip::Completion) {};
    auto controller = Ostravo::Controller::make(std::move(parts));
    controller->container().setInterval(std::nullopt);
    Ostravo::ProcessesViewController page;
    page.setController(controller);
    page.view()->resize(690, 600);
    page.viewWillAppear();
    page.viewDidAppear();
    for (auto _ : state) page.reloadProcesses();
    state.counters["rows"] = static_cast<double>(page.model().rowCount());
    page.viewWillDisappear();
    page.viewDidDisappear();
    controller.reset();
    Ostravo::Settings::resetCache();
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_ProcessesReload)->Args({1000, 500})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return app_bench::runAppBenchmarks(argc, argv); }
