// The helper program's costs:
//   - one sample (socket dump, process table, fd walk where needed) with
//     about 300 processes on the machine (sleeping processes are started
//     here to reach that number) and 200 loopback connections of this
//     process: in the steady state (no new sockets), with one new socket
//     found among the processes that held sockets before, and the walk of
//     every process's fd folder (the worst case: a new socket in a process
//     that never held one);
//   - the helper's CPU at a 1 s interval: ten samples one second apart,
//     each written to the shared store, as the helper answers the
//     application's requests; reported as a percentage of one core;
//   - one answer and its parts half a second after the process last ran
//     (cold caches), as the helper answers at rest;
//   - the exchange: writing and reading the traffic list of 50, 300 and
//     2,000 records through the shared store's file;
//   - one answer at rest (sample, and the store written when the list
//     changed, as the helper answers) with about 300 and 2,000 idle TCP
//     sockets of the user, with the known sockets looked up and with the
//     tables read in full every answer, and its parts: the socket dump
//     alone, the lookups alone and the encoding of the list.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "Auxilo/Shared/HelperDataModel.h"
#include "helper/Core/TrafficMeter.h"
#include "platform/kernel/proc/ProcessSockets.h"
#include "platform/kernel/proc/ProcessTable.h"
#include "platform/kernel/sock/SocketTable.h"
#include "tests/support/LoopbackSockets.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace {

constexpr std::size_t kProcesses = 300;
constexpr int kPairs = 100;

class Load {
 public:
  static Load& instance() {
    static Load load;
    return load;
  }
  ~Load() {
    for (pid_t pid : sleepers_) ::kill(pid, SIGKILL);
    for (pid_t pid : sleepers_) ::waitpid(pid, nullptr, 0);
    sockets.abortAll();
  }
  testing_support::LoopbackSockets sockets;
  std::uint16_t port = 0;

 private:
  Load() {
    std::size_t running = platform::kernel::ProcessTableReader().count().value_or(0);
    char sleep[] = "sleep", seconds[] = "600";
    char* argv[] = {sleep, seconds, nullptr};
    for (std::size_t i = running; i < kProcesses; ++i) {
      pid_t pid;
      if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) == 0) sleepers_.push_back(pid);
    }
    port = sockets.listenTcp(false, kPairs * 2 + 16);
    for (int i = 0; i < kPairs; ++i) sockets.connectTcp(port);
  }
  std::vector<pid_t> sleepers_;
};

// Idle loopback connections of this process beside the load's, so that
// the user has about `sockets` TCP sockets in all (each pair is two).
void idleConnections(int sockets) {
  static std::unique_ptr<testing_support::LoopbackSockets> held;
  static std::uint16_t port = 0;
  static int pairs = 0;
  const int wanted = std::max(0, sockets - 2 * kPairs) / 2;
  if (!held || wanted < pairs) {
    if (held) held->abortAll();
    held = std::make_unique<testing_support::LoopbackSockets>();
    port = held->listenTcp(false, 4096);
    pairs = 0;
  }
  for (; pairs < wanted; ++pairs) held->connectTcp(port);
}

void BM_HelperSampleSteady(benchmark::State& state) {
  Load::instance();
  Helper::TrafficMeter meter;
  meter.sample();
  for (auto _ : state) benchmark::DoNotOptimize(meter.sample());
  state.counters["processes"] = static_cast<double>(meter.lastStatistics().processes);
  state.counters["sockets"] = static_cast<double>(meter.lastStatistics().sockets);
  state.counters["fd_folders_read"] = static_cast<double>(meter.lastStatistics().processesSearched);
}
BENCHMARK(BM_HelperSampleSteady)->Unit(benchmark::kMillisecond);

void BM_HelperSampleWithNewSocket(benchmark::State& state) {
  auto& load = Load::instance();
  Helper::TrafficMeter meter;
  meter.sample();
  std::size_t searched = 0;
  for (auto _ : state) {
    state.PauseTiming();
    testing_support::LoopbackSockets fresh;
    std::uint16_t port = fresh.listenTcp();
    fresh.connectTcp(port);
    state.ResumeTiming();
    benchmark::DoNotOptimize(meter.sample());
    searched += meter.lastStatistics().processesSearched;
  }
  (void)load;
  state.counters["fd_folders_read"] = static_cast<double>(searched) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HelperSampleWithNewSocket)->Unit(benchmark::kMillisecond);

void BM_FdWalkOfEveryProcess(benchmark::State& state) {
  Load::instance();
  platform::kernel::ProcessSocketReader reader;
  auto processes =
      platform::kernel::ProcessTableReader().readAll().value_or(std::vector<platform::kernel::ProcessStat>{});
  std::size_t inodes = 0;
  for (auto _ : state) {
    inodes = 0;
    for (const auto& p : processes) {
      if (reader.owner(p.pid) != platform::kernel::ProcessSocketReader::currentUser()) continue;
      if (auto found = reader.socketInodes(p.pid)) inodes += found->size();
    }
  }
  state.counters["processes"] = static_cast<double>(processes.size());
  state.counters["socket_links"] = static_cast<double>(inodes);
}
BENCHMARK(BM_FdWalkOfEveryProcess)->Unit(benchmark::kMillisecond);

// Ten answers one second apart, with the load's sockets topped up to the
// given number (0: the load's only); the process's CPU
// time over the wall time, and as seconds per minute.
void BM_HelperCpuAtOneSecondInterval(benchmark::State& state) {
  Load::instance();
  if (state.range(0) > 0) idleConnections(static_cast<int>(state.range(0)));
  testing_support::TempFolder folder;
  Auxilo::HelperDataModel store(
      std::make_shared<platform::UserDefaults>(Auxilo::PylotheConstants::appGroup, folder.path() / "s.plist"));
  Helper::TrafficMeter meter;
  std::vector<Auxilo::ProcessTrafficInfo> written;
  double percent = 0;
  for (auto _ : state) {
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
      auto list = meter.sample();
      if (list != written) {
        store.setTraffic(list);
        written = std::move(list);
      }
      std::this_thread::sleep_until(start + std::chrono::seconds(i + 1));
    }
    ::getrusage(RUSAGE_SELF, &after);
    auto cpu = [](const rusage& u) {
      return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
             static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    percent = 100 * (cpu(after) - cpu(before)) / wall;
  }
  state.counters["cpu_percent_of_a_core"] = percent;
  state.counters["cpu_s_per_min"] = percent * 0.6;
  state.counters["sockets"] = static_cast<double>(meter.lastStatistics().sockets);
}
BENCHMARK(BM_HelperCpuAtOneSecondInterval)->Arg(0)->Arg(300)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond);

std::vector<Auxilo::ProcessTrafficInfo> records(std::size_t n) {
  std::vector<Auxilo::ProcessTrafficInfo> out;
  for (std::size_t i = 0; i < n; ++i) {
    out.emplace_back(1000 + i, "process-" + std::to_string(i % 97), 1'000'000 * i, 3'000'000 * i + 17);
  }
  return out;
}

void BM_ExchangeWrite(benchmark::State& state) {
  testing_support::TempFolder folder;
  Auxilo::HelperDataModel store(
      std::make_shared<platform::UserDefaults>(Auxilo::PylotheConstants::appGroup, folder.path() / "s.plist"));
  auto list = records(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) store.setTraffic(list);
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(folder.path() / "s.plist"));
}
BENCHMARK(BM_ExchangeWrite)->Arg(50)->Arg(300)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The application's side: the file changed since the last answer, so it is
// read and decoded anew.
void BM_ExchangeRead(benchmark::State& state) {
  testing_support::TempFolder folder;
  auto file = folder.path() / "s.plist";
  Auxilo::HelperDataModel(std::make_shared<platform::UserDefaults>(Auxilo::PylotheConstants::appGroup, file))
      .setTraffic(records(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    Auxilo::HelperDataModel reader(std::make_shared<platform::UserDefaults>(Auxilo::PylotheConstants::appGroup, file));
    auto list = reader.traffic();
    if (!list || list->size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_ExchangeRead)->Arg(50)->Arg(300)->Arg(2000)->Unit(benchmark::kMicrosecond);

// One answer as the helper gives it: a sample, written when it changed.
// The kernel's tables are read in full only when something may be new
// (full_reads: the share of answers that did, which other programs opening
// connections on the machine drive up), the known sockets are looked up
// when a TCP segment moved since the last answer (looked_up: the share of
// answers that did; the rest took the sockets as they were); with the
// argument 1 every answer reads them in full, as a helper that does not
// look the known sockets up.
void BM_HelperAnswerAtRest(benchmark::State& state) {
  Load::instance();
  idleConnections(static_cast<int>(state.range(0)));
  testing_support::TempFolder folder;
  Auxilo::HelperDataModel store(
      std::make_shared<platform::UserDefaults>(Auxilo::PylotheConstants::appGroup, folder.path() / "s.plist"));
  Helper::TrafficMeter meter("/", state.range(1) ? 0 : 60);
  std::vector<Auxilo::ProcessTrafficInfo> written = meter.sample();
  store.setTraffic(written);
  std::size_t writes = 0, fullReads = 0, lookedUp = 0;
  for (auto _ : state) {
    auto list = meter.sample();
    if (list != written) {
      store.setTraffic(list);
      written = std::move(list);
      ++writes;
    }
    if (meter.lastStatistics().fullRead) ++fullReads;
    if (meter.lastStatistics().lookedUp) ++lookedUp;
  }
  state.counters["sockets"] = static_cast<double>(meter.lastStatistics().sockets);
  state.counters["fd_folders_read"] = static_cast<double>(meter.lastStatistics().processesSearched);
  state.counters["writes"] = static_cast<double>(writes);
  state.counters["full_reads"] = static_cast<double>(fullReads) / static_cast<double>(state.iterations());
  state.counters["looked_up"] = static_cast<double>(lookedUp) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HelperAnswerAtRest)
    ->ArgsProduct({{300, 2000}, {0, 1}})
    ->ArgNames({"sockets", "always_full"})
    ->Unit(benchmark::kMicrosecond);

void BM_SocketDump(benchmark::State& state) {
  Load::instance();
  idleConnections(static_cast<int>(state.range(0)));
  platform::kernel::SocketTableReader reader;
  std::size_t n = 0;
  for (auto _ : state) n = reader.readTcpBytes()->size();
  state.counters["sockets"] = static_cast<double>(n);
}
BENCHMARK(BM_SocketDump)->Arg(300)->Arg(2000)->Unit(benchmark::kMicrosecond);

std::vector<platform::kernel::SocketEntry> establishedSocketsOfTheUser(
    const platform::kernel::SocketTableReader& reader) {
  std::vector<platform::kernel::SocketEntry> known;
  for (auto& e : reader.readTcpBytes(platform::kernel::stateBit(platform::kernel::TcpState::established))
                     .value_or(std::vector<platform::kernel::SocketEntry>{})) {
    if (e.uid == platform::kernel::ProcessSocketReader::currentUser()) known.push_back(e);
  }
  return known;
}

// The lookups alone: the user's established sockets looked up again.
void BM_SocketLookups(benchmark::State& state) {
  Load::instance();
  idleConnections(static_cast<int>(state.range(0)));
  platform::kernel::SocketTableReader reader;
  auto known = establishedSocketsOfTheUser(reader);
  for (auto _ : state) {
    auto found = reader.lookUpTcpBytes(known);
    if (!found) state.SkipWithError("lookups failed");
    benchmark::DoNotOptimize(found);
  }
  state.counters["sockets"] = static_cast<double>(known.size());
}
BENCHMARK(BM_SocketLookups)->Arg(300)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_EncodeTraffic(benchmark::State& state) {
  auto list = records(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Auxilo::HelperDataModel::encodeTraffic(list));
}
BENCHMARK(BM_EncodeTraffic)->Arg(50)->Arg(300)->Unit(benchmark::kMicrosecond);

// One answer, and its parts, each half a second after the last thing the
// process did, as the helper answers at rest (its caches and the kernel's
// gone cold): the thread's CPU time in ms. answer_ms is the helper's answer
// as it comes (answers_looked_up and answers_read_in_full: the shares that
// looked the sockets up and that read the tables in full; the rest found no
// TCP segment moved), counters_ms the reading of /proc/net/snmp, lookups_ms
// the lookups of the user's sockets, dump_ms the full reading.
double threadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_HelperAnswerAfterAPause(benchmark::State& state) {
  Load::instance();
  idleConnections(static_cast<int>(state.range(0)));
  platform::kernel::SocketTableReader reader;
  auto known = establishedSocketsOfTheUser(reader);
  Helper::TrafficMeter meter;
  meter.sample();
  double answer = 0, counters = 0, lookups = 0, dump = 0, lookedUp = 0, full = 0;
  auto timed = [](double& sum, auto&& work) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double start = threadCpuMs();
    work();
    sum += threadCpuMs() - start;
  };
  constexpr int kRounds = 8;
  for (auto _ : state) {
    for (int i = 0; i < kRounds; ++i) {
      timed(answer, [&] { benchmark::DoNotOptimize(meter.sample()); });
      lookedUp += meter.lastStatistics().lookedUp ? 1 : 0;
      full += meter.lastStatistics().fullRead ? 1 : 0;
      timed(counters, [&] { benchmark::DoNotOptimize(reader.tcpCounters()); });
      timed(lookups, [&] { benchmark::DoNotOptimize(reader.lookUpTcpBytes(known)); });
      timed(dump, [&] { benchmark::DoNotOptimize(reader.readTcpBytes()); });
    }
  }
  const double n = kRounds * static_cast<double>(state.iterations());
  state.counters["answer_ms"] = answer / n;
  state.counters["answers_looked_up"] = lookedUp / n;
  state.counters["answers_read_in_full"] = full / n;
  state.counters["counters_ms"] = counters / n;
  state.counters["lookups_ms"] = lookups / n;
  state.counters["dump_ms"] = dump / n;
  state.counters["sockets"] = static_cast<double>(known.size());
}
BENCHMARK(BM_HelperAnswerAfterAPause)->Arg(300)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
