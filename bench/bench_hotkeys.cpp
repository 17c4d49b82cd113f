// Global hot keys and the model catalogue:
//   - the time from a key press to the hot key's callback, on a virtual X
//     server started here: the press goes in through the XTEST extension
//     (as a keyboard's would), the grab's connection is read by the Qt
//     event loop, and the clock stops in the callback;
//   - hashing 1,000 hot keys (building a set of them, and their hashes alone);
//   - a lookup the model catalogue misses (the table is read and decoded
//     again every time) beside a hit (served from the cache).

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QCoreApplication>
#include <chrono>
#include <unordered_set>

#include "Hostara/HotKeys/CarbonHotkeyController.h"
#include "Hostara/HotKeys/Hotkey.h"
#include "Hostara/System/MacDevices.h"
#include "platform/hotkeys/GlobalShortcuts.h"
#include "platform/hotkeys/X11Shortcuts.h"
#include "tests/support/VirtualDisplay.h"

using namespace Hostara;
using Flags = platform::EventModifierFlags;

namespace {

constexpr std::uint8_t kControl = 37, kAlt = 64, kK = 45;  // X key codes of the default keymap

void BM_KeyPressToCallback(benchmark::State& state) {
  testing_support::VirtualDisplay display("640x480");
  if (display.display().empty()) {
    state.SkipWithError(display.whyNot().c_str());
    return;
  }
  int argc = 1;
  char name[] = "bench_hotkeys";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  std::string why;
  auto shortcuts = platform::hotkeys::X11Shortcuts::connect(display.display(), &why);
  if (!shortcuts) {
    state.SkipWithError(why.c_str());
    return;
  }
  platform::hotkeys::setGlobalShortcuts(shortcuts);

  bool pressed = false;
  std::chrono::steady_clock::time_point arrived;
  Hotkey hotkey(std::nullopt, Key::k, Flags::control | Flags::option);
  CarbonHotkeyController::registerHotkey(hotkey,
                                         [&](const Hotkey&) {
                                           arrived = std::chrono::steady_clock::now();
                                           pressed = true;
                                         },
                                         {});

  xcb_connection_t* keyboard = xcb_connect(display.display().c_str(), nullptr);
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(keyboard)).data->root;
  auto key = [&](std::uint8_t type, std::uint8_t code) {
    xcb_test_fake_input(keyboard, type, code, XCB_CURRENT_TIME, root, 0, 0, 0);
  };
  key(XCB_KEY_PRESS, kControl);
  key(XCB_KEY_PRESS, kAlt);
  xcb_flush(keyboard);

  for (auto _ : state) {
    pressed = false;
    auto start = std::chrono::steady_clock::now();
    key(XCB_KEY_PRESS, kK);
    xcb_flush(keyboard);
    while (!pressed) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    state.SetIterationTime(std::chrono::duration<double>(arrived - start).count());
    key(XCB_KEY_RELEASE, kK);
    xcb_flush(keyboard);
    QCoreApplication::processEvents();
  }
  key(XCB_KEY_RELEASE, kAlt);
  key(XCB_KEY_RELEASE, kControl);
  xcb_flush(keyboard);
  xcb_disconnect(keyboard);
  CarbonHotkeyController::unregisterAll();
  platform::hotkeys::setGlobalShortcuts(nullptr);
}
BENCHMARK(BM_KeyPressToCallback)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

std::vector<Hotkey> thousandHotkeys() {
  std::vector<Hotkey> hotkeys;
  const std::uint64_t modifiers[] = {Flags::command, Flags::command | Flags::shift, Flags::control | Flags::option,
                                     Flags::control | Flags::option | Flags::shift | Flags::command};
  for (int i = 0; i < 1000; ++i) {
    std::optional<std::string> id;
    if (i % 3 == 0) id = "shortcut-" + std::to_string(i);
    hotkeys.emplace_back(id, Key(i % 128), modifiers[(i / 128) % 4]);
  }
  return hotkeys;
}

void BM_HashThousandHotkeys(benchmark::State& state) {
  auto hotkeys = thousandHotkeys();
  for (auto _ : state) {
    size_t sum = 0;
    for (const auto& hotkey : hotkeys) sum += std::hash<Hotkey>()(hotkey);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_HashThousandHotkeys)->Unit(benchmark::kMicrosecond);

void BM_SetOfThousandHotkeys(benchmark::State& state) {
  auto hotkeys = thousandHotkeys();
  for (auto _ : state) {
    std::unordered_set<Hotkey> set(hotkeys.begin(), hotkeys.end());
    benchmark::DoNotOptimize(set.size());
  }
}
BENCHMARK(BM_SetOfThousandHotkeys)->Unit(benchmark::kMicrosecond);

void BM_CatalogueMiss(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(MacDevices::device("NoSuchMac1,1"));
}
BENCHMARK(BM_CatalogueMiss)->Unit(benchmark::kMicrosecond);

void BM_CatalogueHit(benchmark::State& state) {
  MacDevices::device("MacBookPro18,3");
  for (auto _ : state) benchmark::DoNotOptimize(MacDevices::device("MacBookPro18,3"));
}
BENCHMARK(BM_CatalogueHit);

}  // namespace

BENCHMARK_MAIN();
