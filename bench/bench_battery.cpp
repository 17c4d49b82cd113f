// Battery devices: the HID battery scan of sysfs (20 power supplies, 50 HID
// devices) and one low-energy refresh over BlueZ with 200 objects in its
// tree (40 linked devices, each with Battery1 and a Device Information
// service of three characteristics), on a private bus with a mock BlueZ.
//
//   refresh_us    the refresh call itself (retrieval, read requests, purge)
//   answered_ms   until every device's reads were answered (the mock BlueZ,
//                 a Python program, answers most of that time)
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>

#include "Bluvia/Hid/BluetoothFinder.h"
#include "Bluvia/Hid/IOKitController.h"
#include "Bluvia/LowEnergy/LowEnergyFinder.h"
#include "platform/bluetooth/BlueZCentral.h"
#include "platform/core/Clock.h"
#include "platform/core/UserDefaults.h"
#include "tests/Bluvia/bluez/PrivateBlueZ.h"
#include "tests/support/SysfsDevices.h"

namespace {

// The device tree is built once before the loop, so the measured time covers only the repeated
// scans and reading the device count.
void BM_HidBatteryScan(benchmark::State& state) {
  testing_support::SysfsDevices sys;
  namespace d = testing_support::hid_descriptors;
  for (int i = 0; i < 50; ++i) {
    char name[32], uniq[32];
    // Gives each device a distinct name: i = 0 becomes 0005:046D:B000.0001 and i = 49 becomes
    // 0005:046D:B031.0032, both in hexadecimal.
    std::snprintf(name, sizeof name, "0005:046D:%04X.%04X", 0xB000 + i, i + 1);
    std::snprintf(uniq, sizeof uniq, "aa:bb:cc:dd:%02x:%02x", i / 256, i % 256);
    sys.addHid({name, "Device " + std::to_string(i), uniq,
                i % 3 == 0   ? d::keyboard
                : i % 3 == 1 ? d::mouse
                             : d::touchpad});
    // Only the first 20 devices get a battery, leaving 30 the scan must not report. Supply names
    // alternate between the two prefixes, as in hid-0 and hidpp_battery_1, and capacities run from
    // 40 to 59.
    if (i < 20) {
      sys.addSupply(std::string(i % 2 ? "hidpp_battery_" : "hid-") + std::to_string(i),
                    {{"type", "Battery"},
                     {"scope", "Device"},
                     {"capacity", std::to_string(40 + i)},
                     {"status", "Discharging"},
                     {"model_name", "Model " + std::to_string(i)}},
                    name);
    }
  }
  Bluvia::BluetoothFinder finder(sys.root().string());
  size_t found = 0;
  for (auto _ : state) {
    finder.refresh();
    found = finder.devices().size();
    benchmark::DoNotOptimize(found);
  }
  // Checks the result of the last scan, so a scan that misses batteries is reported as an error
  // and not as a fast time.
  if (found != 20) state.SkipWithError("the scan did not find the 20 batteries");
  state.counters["devices"] = static_cast<double>(found);
}
BENCHMARK(BM_HidBatteryScan)->Unit(benchmark::kMicrosecond);

void BM_LowEnergyRefresh200Objects(benchmark::State& state) {
  testing_support::TempFolder folder;
  platform::ScopedDefaultsRoot root(folder.path());
  testing_support::PrivateBlueZ bluez;
  if (!bluez.ready()) {
    state.SkipWithError(bluez.error().c_str());
    return;
  }
  bluez.scene({"devices", "40", "info"});
  Bluvia::LowEnergyFinder finder(platform::bluetooth::makeBlueZCentral(bluez.address()),
                                 std::make_shared<Bluvia::IOKitController>("/nonexistent"));
  testing_support::pumpEventsUntil([&] { return finder.isPoweredOn(); });
  // True once there are exactly 40 devices, each with a battery level and last seen no earlier
  // than the given moment. Passing 0 accepts a reading of any age.
  auto answered = [&](double since) {
    if (finder.devices().size() != 40) return false;
    for (const auto& device : finder.devices()) {
      if (device->lastSeen() < since || !device->batteryLevel()) return false;
    }
    return true;
  };
  // An untimed first round, so that finding the devices and reading them for the first time stays
  // out of the figures.
  finder.refresh();
  if (!testing_support::pumpEventsUntil([&] { return answered(0); }, 30000)) {
    state.SkipWithError("the devices were not read");
    return;
  }
  double refreshSeconds = 0, answeredSeconds = 0;
  for (auto _ : state) {
    // Taken before the refresh, so that readings left from the previous round do not count as
    // answers to this one.
    const double since = platform::clock().monotonic();
    auto start = std::chrono::steady_clock::now();
    finder.refresh();
    auto called = std::chrono::steady_clock::now();
    testing_support::pumpEventsUntil([&] { return answered(since); }, 30000);
    auto done = std::chrono::steady_clock::now();
    refreshSeconds += std::chrono::duration<double>(called - start).count();
    // Counted from the return of refresh(), so the two sums do not overlap; the benchmark's own
    // time covers both.
    answeredSeconds += std::chrono::duration<double>(done - start).count();
  }
  const double n = static_cast<double>(state.iterations());
  // Averages per iteration: over 10 iterations, a sum of 0.002 s gives 200 us here, and 0.5 s of
  // waiting gives 50 ms below.
  state.counters["refresh_us"] = refreshSeconds / n * 1e6;
  state.counters["answered_ms"] = answeredSeconds / n * 1e3;
  state.counters["devices"] = static_cast<double>(finder.devices().size());
}
// The count is fixed because each iteration waits for a full round of replies from the mock.
BENCHMARK(BM_LowEnergyRefresh200Objects)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  // Has to exist before the benchmarks run, since they wait for replies by pumping Qt events.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
