// The application with its own windows on a real X server, a scripted
// network that carries 4096 bytes a second down and 2048 up, and the
// settings changed through the settings model while it runs, for
// SettingsOnXvfbTest. After each step it prints what the widget row, the
// overlay and the controller show, one line each, and writes a picture of
// the screen into the output folder:
//   bytes ...         three ticks in, in bytes (settings-bytes.png)
//   bits-at-once ...  right after the bit mode was switched on
//   bits ...          one tick later (settings-bits.png)
//   gap SECONDS       between two ticks after the interval became 2 s
//   processes on|off  what the next tick's process sampling was after
//                     process sampling was switched off
//
//   settings_probe OUTPUT_FOLDER
//
// Settings, history and runtime folders come from the environment (XDG_*).

#include <fmt/format.h>

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>

#include "Ostravo_Pro/App/AppDelegate.h"
#include "Ostravo_Pro/Core/Resources.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/Database/Folders.h"
#include "Ostravo_Pro/MenuBar/TextWidgets.h"
#include "Ostravo_Pro/Windows/OverlayViewController.h"
#include "platform/core/Clock.h"
#include "platform/qt/QtRunLoop.h"
#include "platform/ui/StatusBar.h"
#include "tests/Ostravo_Pro/FakeMonitors.h"
#include "tests/support/ScriptedNetworkSource.h"

namespace {

using namespace Ostravo;

class Probe : public Baselith::Observer {
 public:
  Probe(std::string folder, AppDelegate& app, std::shared_ptr<OverlayWindow> overlay,
        std::shared_ptr<testing_support::FakeProcessorController> processor)
      : folder_(std::move(folder)), app_(app), overlay_(std::move(overlay)), processor_(std::move(processor)) {}

  void update() override {
    ++ticks_;
    const double now = platform::clock().monotonic();
    switch (ticks_) {
      case 3:
        report("bytes");
        grab("settings-bytes.png");
        Settings::bitMode.set(true);
        report("bits-at-once");
        break;
      case 4:
        report("bits");
        grab("settings-bits.png");
        Settings::interval.set(2.0);
        break;
      case 5:
        lastTick_ = now;
        break;
      case 6:
        say(fmt::format("gap {:.2f}", now - lastTick_));
        Settings::disableProcesses.set(true);
        break;
      case 7:
        say(std::string("processes ") + (processor_->collectingAtUpdate.back() ? "on" : "off"));
        QApplication::quit();
        break;
    }
  }

 private:
  void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  void report(const char* label) {
    auto& row = dynamic_cast<DoubleLineView&>(*app_.menuBar().widgets().front());
    auto* overlay = overlay_->viewController();
    say(fmt::format("{} row={}|{} overlay={}|{} useBits={} interval={}", label, row.upper().text->string(),
                    row.lower().text->string(), overlay ? overlay->upload->stringValue() : "?",
                    overlay ? overlay->download->stringValue() : "?", app_.controller()->network().useBits() ? 1 : 0,
                    app_.controller()->container().interval().value_or(0)));
  }
  void grab(const char* name) {
    QApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(folder_ + "/" + name), "PNG");
  }

  std::string folder_;
  AppDelegate& app_;
  std::shared_ptr<OverlayWindow> overlay_;
  std::shared_ptr<testing_support::FakeProcessorController> processor_;
  int ticks_ = 0;
  double lastTick_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  QApplication qt(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  platform::setMainBundle(Ostravo::bundle());
  platform::installQtMainRunLoop();
  platform::StatusBar::preferBarWindow();
  Settings::wasStarted.set(true);
  Settings::overlayOnStart.set(true);

  auto source = std::make_shared<testing_support::ScriptedNetworkSource>();
  source->add("eth0");
  source->route("eth0");
  auto processor = std::make_shared<testing_support::FakeProcessorController>();
  auto overlay = std::make_shared<OverlayWindow>();
  AppDelegate::Dependencies dependencies;
  dependencies.controller.network = std::make_shared<Sondex::NetworkController>(source);
  dependencies.controller.processor = processor;
  dependencies.controller.connections = std::make_shared<testing_support::FakeConnectionsController>();
  dependencies.controller.database = std::make_shared<Database>(*dataFolder() / "Persistence.sqlite");
  dependencies.controller.addressLookup = [](Sondex::Ip::Completion) {};
  dependencies.services.overlay = overlay;
  AppDelegate app(std::move(dependencies));

  // A steady 4096 bytes a second down and 2048 up, whatever the interval.
  QTimer traffic;
  QObject::connect(&traffic, &QTimer::timeout, [&] { source->transfer("eth0", 1024, 512); });
  traffic.start(250);
  Probe probe(argv[1], app, overlay, processor);
  QTimer::singleShot(0, [&] {
    app.applicationDidFinishLaunching();
    app.controller()->addObserver(&probe);
  });
  QTimer::singleShot(60000, [] { QApplication::exit(3); });
  const int status = QApplication::exec();
  app.controller()->removeObserver(&probe);
  app.applicationWillTerminate();
  return status;
}
