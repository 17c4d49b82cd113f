// One refresh of the network controller with 4 and with 64 interfaces,
// beside one read of /proc/net/dev in the same network namespace.
//
// The interfaces are veth pairs in a network namespace of the benchmark's
// own (this needs root; without it those benchmarks are skipped). The
// controller refresh counters report both times and their ratio:
//   refresh_us       one update of the controller (all interfaces measured,
//                    the default route's interface published)
//   procnetdev_us    one read of /proc/net/dev
//   ratio            refresh_us / procnetdev_us
// The counter sources the controller could use are measured too, and the
// controller on scripted counters (its own work without the kernel).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include "Sondex/Network/NetworkController.h"
#include "platform/kernel/FileReader.h"
#include "platform/kernel/net/RouteNetlink.h"
#include "tests/support/NetworkNamespace.h"
#include "tests/support/ScriptedNetworkSource.h"

namespace {

using testing_support::NetworkNamespace;
using Clock = std::chrono::steady_clock;

// A namespace with `count` interfaces (veth pairs, all up, the first one
// addressed and carrying the default route) besides its loopback.
class Interfaces {
 public:
  static Interfaces* forCount(int count, std::string* whyNot) {
    static std::map<int, std::unique_ptr<Interfaces>> made;
    auto& slot = made[count];
    if (!slot) {
      auto space = NetworkNamespace::create(whyNot);
      if (!space) return nullptr;
      std::vector<std::string> lines;
      for (int i = 0; i < count / 2; ++i) {
        std::string a = "bva" + std::to_string(i), b = "bvb" + std::to_string(i);
        lines.push_back("link add " + a + " type veth peer name " + b);
        lines.push_back("link set " + a + " up");
        lines.push_back("link set " + b + " up");
      }
      lines.push_back("address add 10.97.0.1/24 dev bva0");
      lines.push_back("route add default via 10.97.0.2 dev bva0");
      if (!space->ipBatch(lines, whyNot)) return nullptr;
      slot.reset(new Interfaces(std::move(space)));
    }
    return slot.get();
  }

  const NetworkNamespace& space() const { return *space_; }
  // The controller, made inside the namespace on first use.
  Sondex::NetworkController& controller() {
    if (!controller_) {
      space_->runInside([&] { controller_ = std::make_unique<Sondex::NetworkController>(); });
      controller_->setHistorySize(60);
      controller_->update(0);
    }
    return *controller_;
  }

 private:
  explicit Interfaces(std::unique_ptr<NetworkNamespace> space) : space_(std::move(space)) {}
  std::unique_ptr<NetworkNamespace> space_;
  std::unique_ptr<Sondex::NetworkController> controller_;
};

Interfaces* interfacesOrSkip(benchmark::State& state) {
  std::string whyNot;
  Interfaces* interfaces = Interfaces::forCount(static_cast<int>(state.range(0)), &whyNot);
  if (!interfaces) state.SkipWithError(("needs its own network namespace: " + whyNot).c_str());
  return interfaces;
}

// The interface statistics of the calling thread's namespace.
const platform::kernel::FileReader procReader;
constexpr const char* kProcNetDev = "proc/thread-self/net/dev";

double microsecondsPerRead(int reads) {
  auto start = Clock::now();
  for (int i = 0; i < reads; ++i) benchmark::DoNotOptimize(procReader.read(kProcNetDev));
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / reads;
}

void BM_ControllerRefresh(benchmark::State& state) {
  Interfaces* interfaces = interfacesOrSkip(state);
  if (!interfaces) return;
  NetworkNamespace::Entry inside(interfaces->space());
  auto& controller = interfaces->controller();
  if (controller.adapters().size() != static_cast<size_t>(state.range(0))) {
    state.SkipWithError("the namespace does not hold the expected interfaces");
    return;
  }
  double procNetDev = microsecondsPerRead(2000);
  std::int64_t refreshes = 0;
  auto start = Clock::now();
  for (auto _ : state) {
    controller.update(1.0);
    ++refreshes;
  }
  double refresh = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / refreshes;
  procNetDev = (procNetDev + microsecondsPerRead(2000)) / 2;  // before and after, against drift
  state.counters["refresh_us"] = refresh;
  state.counters["procnetdev_us"] = procNetDev;
  state.counters["ratio"] = refresh / procNetDev;
}
BENCHMARK(BM_ControllerRefresh)->Arg(4)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_ReadProcNetDev(benchmark::State& state) {
  Interfaces* interfaces = interfacesOrSkip(state);
  if (!interfaces) return;
  NetworkNamespace::Entry inside(interfaces->space());
  for (auto _ : state) benchmark::DoNotOptimize(procReader.read(kProcNetDev));
}
BENCHMARK(BM_ReadProcNetDev)->Arg(4)->Arg(64)->Unit(benchmark::kMicrosecond);

// The counter sources a controller could read: the compact statistics dump
// it uses, and the full interface dump that also carries them.
void BM_NetlinkCounters(benchmark::State& state) {
  Interfaces* interfaces = interfacesOrSkip(state);
  if (!interfaces) return;
  NetworkNamespace::Entry inside(interfaces->space());
  platform::kernel::NetlinkSocket socket(NETLINK_ROUTE);
  std::vector<platform::kernel::CounterRecord> counters;
  for (auto _ : state) benchmark::DoNotOptimize(platform::kernel::dumpCounters(socket, counters));
}
BENCHMARK(BM_NetlinkCounters)->Arg(4)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_NetlinkLinkDump(benchmark::State& state) {
  Interfaces* interfaces = interfacesOrSkip(state);
  if (!interfaces) return;
  NetworkNamespace::Entry inside(interfaces->space());
  platform::kernel::NetlinkSocket socket(NETLINK_ROUTE);
  std::vector<platform::kernel::LinkRecord> links;
  for (auto _ : state) benchmark::DoNotOptimize(platform::kernel::dumpLinks(socket, links));
}
BENCHMARK(BM_NetlinkLinkDump)->Arg(4)->Arg(64)->Unit(benchmark::kMicrosecond);

// The controller's own work on scripted counters.
void BM_ControllerRefreshScripted(benchmark::State& state) {
  auto source = std::make_shared<testing_support::ScriptedNetworkSource>();
  source->add("lo", platform::kernel::InterfaceKind::Loopback, IFF_UP | IFF_LOOPBACK);
  for (int i = 0; i < state.range(0); ++i) {
    source->add("eth" + std::to_string(i));
    source->addAddress("eth" + std::to_string(i), AF_INET, "10.0." + std::to_string(i) + ".1");
  }
  source->route("eth0");
  Sondex::NetworkController controller(source);
  controller.setHistorySize(60);
  controller.update(0);
  for (auto _ : state) {
    for (auto& sample : source->snapshot.interfaces) sample.counters->receivedBytes += 1500;
    controller.update(1.0);
  }
}
BENCHMARK(BM_ControllerRefreshScripted)->Arg(4)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
