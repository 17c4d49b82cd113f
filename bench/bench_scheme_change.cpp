// The desktop's light/dark change as the program takes it: a private
// session bus with the portal double on it (the appearance's color-scheme),
// the main window and the settings window open, offscreen
// (QT_QPA_PLATFORM=offscreen unless set).
//
//   BM_SchemeChangeToEveryWindowRepainted  the portal's scheme flipped
//       (dark, light, dark, ...); the time from the flip to the last paint
//       of the open windows (every one painted at least once since the
//       program changed its appearance, then no paint for 300 ms);
//       counters: appearance_ms (flip to the program's appearance
//       change), windows (windows repainted)
//
// Needs dbus-daemon and the portal double of the tests (built with them);
// reports an error instead of a time without them.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Ostravo_Pro/Core/Controller.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/Windows/MainWindow.h"
#include "Ostravo_Pro/Windows/SettingsWindow.h"
#include "bench/AppBenchSupport.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/DesktopAppearance.h"
#include "platform/ui/Window.h"
#include "tests/Ostravo_Pro/FakeMonitors.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The private bus and the portal on it; started before the application
// makes its bus connection.
struct Portal {
  testing_support::TempFolder folder;
  std::unique_ptr<testing_support::Subprocess> bus;
  std::unique_ptr<testing_support::Subprocess> portal;
  std::string whyNot;
};
Portal* gPortal = nullptr;

void startPortal(Portal& p) {
#ifndef PORTAL_DOUBLE
  p.whyNot = "built without the portal double (tests not configured)";
#else
  const std::string socket = (p.folder.path() / "bus").string();
  p.bus = std::make_unique<testing_support::Subprocess>(
      "dbus-daemon",
      std::vector<std::string>{"--session", "--nofork", "--print-address=1", "--address=unix:path=" + socket},
      std::vector<std::string>{});
  auto address = p.bus->readLine(std::chrono::seconds(20));
  if (!address || address->empty()) {
    p.whyNot = "no private session bus (is dbus-daemon installed?)";
    return;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
  // Light to begin with.
  p.portal = std::make_unique<testing_support::Subprocess>(
      PORTAL_DOUBLE, std::vector<std::string>{"2"}, std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + *address},
      true);
  if (p.portal->readLine(std::chrono::seconds(20)).value_or("") != "ready")
    p.whyNot = "the portal double did not start";
#endif
}

// Notes, per window, the last paint of any of its widgets.
class PaintWatch : public QObject {
 public:
  std::map<QWidget*, Clock::time_point> painted;
  bool armed = false;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (armed && event->type() == QEvent::Paint)
      if (auto* widget = qobject_cast<QWidget*>(watched)) painted[widget->window()] = Clock::now();
    return false;
  }
};

void BM_SchemeChangeToEveryWindowRepainted(benchmark::State& state) {
  if (!gPortal || !gPortal->whyNot.empty()) {
    state.SkipWithError(gPortal ? gPortal->whyNot.c_str() : "no portal");
    return;
  }
  testing_support::TempFolder folder;
  platform::ScopedDefaultsRoot defaults{folder.path() / "config"};
  Ostravo::Settings::resetCache();
  Ostravo::Controller::Dependencies parts;
  parts.database = std::make_shared<Ostravo::Database>(folder.path() / "Persistence.sqlite");
  parts.processor = std::make_shared<testing_support::FakeProcessorController>();
  parts.connections = std::make_shared<testing_support::FakeConnectionsController>();
  parts.addressLookup = [](Sondex::Ip::Completion) {};
  auto controller = Ostravo::Controller::make(std::move(parts));
  // No ticks: every paint measured comes from the scheme change.
  controller->container().setInterval(std::nullopt);

  platform::followDesktopAppearance();
  {
    Ostravo::MainWindow mainWindow;
    auto settings = std::make_shared<Ostravo::SettingsWindow>();
    mainWindow.open(controller);
    settings->open(controller);
    std::vector<QWidget*> windows{mainWindow.windowController()->window(), settings->windowController()->window()};
    auto settle = [](int ms) {
      QElapsedTimer t;
      t.start();
      while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    settle(500);

    PaintWatch watch;
    qApp->installEventFilter(&watch);
    std::optional<Clock::time_point> changed;
    const int observer = platform::addApplicationAppearanceObserver([&] { changed = Clock::now(); });
    bool dark = platform::isDarkAppearanceName(platform::applicationAppearance());
    double appearanceMs = 0;
    int repainted = 0;
    for (auto _ : state) {
      dark = !dark;
      watch.painted.clear();
      changed.reset();
      watch.armed = true;
      const Clock::time_point flipped = Clock::now();
      if (!gPortal->portal->writeLine(dark ? "1" : "2")) {
        state.SkipWithError("the portal double took no new scheme");
        break;
      }
      // Every window painted after the change, then quiet for 300 ms (at
      // most 10 s in all).
      const auto deadline = flipped + std::chrono::seconds(10);
      auto allPainted = [&] {
        if (!changed) return false;
        for (QWidget* w : windows) {
          auto at = watch.painted.find(w);
          if (at == watch.painted.end() || at->second < *changed) return false;
        }
        return true;
      };
      while (Clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!allPainted()) continue;
        Clock::time_point last = flipped;
        for (const auto& [w, at] : watch.painted) last = std::max(last, at);
        if (Clock::now() - last > std::chrono::milliseconds(300)) break;
      }
      watch.armed = false;
      if (!allPainted()) {
        state.SkipWithError("a window was not repainted within 10 s");
        break;
      }
      Clock::time_point last = flipped;
      repainted = 0;
      for (QWidget* w : windows) {
        last = std::max(last, watch.painted[w]);
        ++repainted;
      }
      state.SetIterationTime(std::chrono::duration<double>(last - flipped).count());
      appearanceMs += std::chrono::duration<double, std::milli>(*changed - flipped).count();
      // The portal's answer line ("changed N") is read off its pipe.
      gPortal->portal->readLine(std::chrono::seconds(5));
    }
    platform::removeApplicationAppearanceObserver(observer);
    qApp->removeEventFilter(&watch);
    state.counters["appearance_ms"] = benchmark::Counter(appearanceMs, benchmark::Counter::kAvgIterations);
    state.counters["windows"] = repainted;
    if (auto* w = settings->windowController() ? settings->windowController()->window() : nullptr) w->close();
  }
  // The windows' pages let go of the controller before it goes.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  controller.reset();
  Ostravo::Settings::resetCache();
}

BENCHMARK(BM_SchemeChangeToEveryWindowRepainted)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Portal portal;
  startPortal(portal);
  gPortal = &portal;
  return app_bench::runAppBenchmarks(argc, argv);
}
