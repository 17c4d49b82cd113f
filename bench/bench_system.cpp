// The connection list and the process list, each beside the system tool that
// does the same work, measured in the same run on the same load:
//   - listing 10,000 loopback TCP connections (5,000 connected pairs made
//     here) against `ss -tan` (and against reading /proc/net/tcp{,6});
//   - one process-list refresh, with 1,000 extra sleeping processes started
//     here, against `ps -e -o pid,pcpu,rss,comm`.
// The tools run as child processes with their output sent to /dev/null; the
// figures are wall-clock times. At the end the ratios (ours / tool) are
// printed; the target is a ratio of at most 1.0.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Sondex/Connections/ConnectionsController.h"
#include "Sondex/System/ProcessorController.h"
#include "tests/support/LoopbackSockets.h"

extern char** environ;

namespace {

constexpr int kPairs = 5000;
constexpr int kSleepers = 1000;

// Runs a program with its output discarded and waits for it.
void runTool(const std::vector<const char*>& arguments) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const char* argument : arguments) argv.push_back(const_cast<char*>(argument));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    throw std::runtime_error(std::string("cannot start ") + argv[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status;
  ::waitpid(pid, &status, 0);
}

class ConnectionLoad {
 public:
  static ConnectionLoad& instance() {
    static ConnectionLoad load;
    return load;
  }
  ~ConnectionLoad() { sockets.abortAll(); }

 private:
  ConnectionLoad() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    rlim_t needed = 2 * kPairs + 256;
    if (limit.rlim_cur < needed) {
      limit.rlim_cur = needed;
      if (limit.rlim_max < needed) limit.rlim_max = needed;  // succeeds for root only
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) throw std::runtime_error("cannot raise RLIMIT_NOFILE");
    }
    std::uint16_t port = sockets.listenTcp(false, kPairs);
    for (int i = 0; i < kPairs; ++i) sockets.connectTcp(port);
  }
  testing_support::LoopbackSockets sockets;
};

class ProcessLoad {
 public:
  static ProcessLoad& instance() {
    static ProcessLoad load;
    return load;
  }
  ~ProcessLoad() {
    for (pid_t pid : children_) ::kill(pid, SIGKILL);
    for (pid_t pid : children_) ::waitpid(pid, nullptr, 0);
  }

 private:
  ProcessLoad() {
    const char* argv[] = {"sleep", "3600", nullptr};
    for (int i = 0; i < kSleepers; ++i) {
      pid_t pid;
      if (posix_spawnp(&pid, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ) == 0) {
        children_.push_back(pid);
      }
    }
  }
  std::vector<pid_t> children_;
};

void BM_ConnectionList(benchmark::State& state) {
  ConnectionLoad::instance();
  Sondex::ConnectionsController controller;
  std::size_t rows = 0;
  for (auto _ : state) {
    auto list = controller.connections(false, false);
    rows = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ConnectionList)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The same TCP rows read from the text tables /proc/net/tcp and tcp6 instead
// of the kernel's socket diagnostics: why the list uses the latter.
void BM_ConnectionTextTables(benchmark::State& state) {
  ConnectionLoad::instance();
  platform::kernel::SocketTableReader reader;
  auto established = platform::kernel::stateBit(platform::kernel::TcpState::established);
  std::size_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    for (auto family : {platform::kernel::SocketFamily::ipv4, platform::kernel::SocketFamily::ipv6}) {
      auto entries = reader.readProcTable(platform::kernel::SocketProtocol::tcp, family, established);
      rows += entries ? entries->size() : 0;
    }
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ConnectionTextTables)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ConnectionList_ss(benchmark::State& state) {
  ConnectionLoad::instance();
  for (auto _ : state) runTool({"ss", "-tan"});
}
BENCHMARK(BM_ConnectionList_ss)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ProcessList(benchmark::State& state) {
  ProcessLoad::instance();
  Sondex::ProcessorController controller;
  controller.setCollectProcessInformation(true);
  auto request = controller.requestProcesses();  // the first sample
  for (auto _ : state) controller.updateProcessUsage();
  state.counters["processes"] = static_cast<double>(controller.processes().size());
}
BENCHMARK(BM_ProcessList)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ProcessList_ps(benchmark::State& state) {
  ProcessLoad::instance();
  for (auto _ : state) runTool({"ps", "-e", "-o", "pid,pcpu,rss,comm"});
}
BENCHMARK(BM_ProcessList_ps)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Prints the usual table and keeps each benchmark's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        std::string name = run.benchmark_name();
        times[name.substr(0, name.find('/'))] = run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* ours, const char* tool, const char* what) {
    auto a = reporter.times.find(ours), b = reporter.times.find(tool);
    if (a == reporter.times.end() || b == reporter.times.end()) return;
    std::printf("%s: %.3f ms against %.3f ms, ratio %.2f (target <= 1.00)\n", what, a->second * 1e3, b->second * 1e3,
                a->second / b->second);
  };
  ratio("BM_ConnectionList", "BM_ConnectionList_ss", "10,000 loopback connections vs ss -tan");
  ratio("BM_ProcessList", "BM_ProcessList_ps", "process-list refresh vs ps -e -o pid,pcpu,rss,comm");
  benchmark::Shutdown();
  return 0;
}
