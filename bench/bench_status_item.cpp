// What the status item costs the panel and the program per refresh, as a
// status notifier item registered with a watcher on a private session bus
// (the program runs itself again under dbus-run-session when it has none):
// - an unchanged tick: the same texts and a redraw of the same picture, which
//   sends nothing;
// - a label update: new texts (label and tooltip, one XAyatanaNewLabel, one
//   NewToolTip);
// - an icon update: new readings, as every changed rate brings: the square
//   icons drawn at 22, 32 and 48 pixels, written as the named icon's PNG
//   files (into a runtime folder of its own) and one NewIcon;
// - a picture update: the row drawn anew with a changed view, one NewIcon.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/Appearance.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/StatusNotifierItem.h"
#include "tests/platform/ui/notifier/PanelDouble.h"

namespace {

using namespace platform;

class Swatch : public View {
 public:
  Swatch(const Rect& frame, Color color) : View(frame), color_(std::move(color)) {}
  void draw(GraphicsContext& c, const Rect&) override { c.fillRect(bounds(), color_); }
  void setColor(Color color) {
    color_ = std::move(color);
    setNeedsDisplay();
  }

 private:
  Color color_;
};

struct Fixture {
  Fixture() {
    item = StatusBar::system().statusItem();
    swatch = new Swatch(Rect::make(0, 0, 74, 22), Color::rgba(1, 0, 0));
    item->button()->addSubview(swatch);
    item->setTexts(texts[0], guide);
    item->setReadings(readings[0]);
    item->renderNow();
  }
  StatusItemRef item;
  Swatch* swatch;
  const std::vector<std::string> texts[2] = {{"↑ 2 KB/s", "↓ 1.05 MB/s"}, {"↑ 3 KB/s", "↓ 1.07 MB/s"}};
  const std::string guide = "↑ 888.88 MB/s ↓ 888.88 MB/s";
  using D = IconReading::Direction;
  const std::vector<IconReading> readings[2] = {{{D::Up, 2, 0, "KB/s", {}}, {D::Down, 1.05, 2, "MB/s", {}}},
                                                {{D::Up, 3, 0, "KB/s", {}}, {D::Down, 1.07, 2, "MB/s", {}}}};
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

bool notifierOrSkip(benchmark::State& state) {
  if (StatusBar::system().mode() == StatusBar::Mode::Notifier && fixture().item->notifierItem()) return true;
  state.SkipWithError("no status notifier watcher on the session bus");
  return false;
}

void BM_StatusItemUnchangedTick(benchmark::State& state) {
  if (!notifierOrSkip(state)) return;
  Fixture& f = fixture();
  const int sent = f.item->notifierItem()->labelsSent() + f.item->notifierItem()->picturesSent();
  for (auto _ : state) {
    f.item->setReadings(f.readings[0]);
    f.item->setTexts(f.texts[0], f.guide);
    f.swatch->setNeedsDisplay();
    f.item->renderNow();
    QCoreApplication::processEvents();
  }
  if (f.item->notifierItem()->labelsSent() + f.item->notifierItem()->picturesSent() != sent) {
    state.SkipWithError("an unchanged tick sent something");
  }
}
BENCHMARK(BM_StatusItemUnchangedTick);

void BM_StatusItemLabelUpdate(benchmark::State& state) {
  if (!notifierOrSkip(state)) return;
  Fixture& f = fixture();
  std::size_t i = 0;
  for (auto _ : state) {
    f.item->setTexts(f.texts[++i % 2], f.guide);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_StatusItemLabelUpdate);

void BM_StatusItemIconUpdate(benchmark::State& state) {
  if (!notifierOrSkip(state)) return;
  Fixture& f = fixture();
  std::size_t i = 0;
  for (auto _ : state) {
    f.item->setReadings(f.readings[++i % 2]);
    QCoreApplication::processEvents();
  }
  if (f.item->notifierItem()->iconName().isEmpty()) state.SkipWithError("the icon has no name");
}
BENCHMARK(BM_StatusItemIconUpdate);

// The square icons alone, at the three sizes, without sending or writing them.
void BM_LegibleIconsDrawn(benchmark::State& state) {
  Fixture& f = fixture();
  std::size_t i = 0;
  const IconColors colors = iconColors(false);
  for (auto _ : state) {
    const auto& readings = f.readings[++i % 2];
    for (int side : StatusNotifierItem::namedIconSizes) benchmark::DoNotOptimize(legibleIcon(readings, side, colors));
  }
}
BENCHMARK(BM_LegibleIconsDrawn);

void BM_StatusItemPictureUpdate(benchmark::State& state) {
  if (!notifierOrSkip(state)) return;
  Fixture& f = fixture();
  std::size_t i = 0;
  for (auto _ : state) {
    f.swatch->setColor(++i % 2 ? Color::rgba(0, 0, 1) : Color::rgba(1, 0, 0));
    f.item->renderNow();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_StatusItemPictureUpdate);

}  // namespace

int main(int argc, char** argv) {
  // A private session bus of its own, so that no desktop panel sees the item.
  if (!std::getenv("OSTRAVO_BENCH_PRIVATE_BUS")) {
    setenv("OSTRAVO_BENCH_PRIVATE_BUS", "1", 1);
    std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execvp("dbus-run-session", args.data());
    // Without dbus-run-session the benchmarks report that there is no watcher.
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The named icon's pictures go to a runtime folder of the benchmark's own.
  // On tmpfs where there is one, as $XDG_RUNTIME_DIR is.
  char shm[] = "/dev/shm/bench-status-item-XXXXXX";
  char tmp[] = "/tmp/bench-status-item-XXXXXX";
  const char* runtime = ::mkdtemp(shm) ? shm : ::mkdtemp(tmp);
  if (runtime) setenv("XDG_RUNTIME_DIR", runtime, 1);
  QApplication app(argc, argv);
  platform::setApplicationAppearance(platform::AppearanceName::light);
  testing_support::PanelDouble panel;
  panel.watcher().start();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  if (runtime) std::filesystem::remove_all(runtime, ec);
  return 0;
}
