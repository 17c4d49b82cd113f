// Desktop integration, measured on real files and processes:
//   - a scan of 2,000 desktop entries (records with names, versions from
//     metainfo and icons of a theme), and the scan of the entries alone;
//   - a running-application monitor refresh with 20 identifiers over about
//     1,000 processes (1,000 sleeping processes started here), beside asking
//     for the 20 identifiers one at a time;
//   - an application icon looked up cold (empty cache) and cached;
//   - the file monitor following 100 MB appended to a file, beside
//     `tail -c 0 -f` doing the same: wall time and peak memory of each.
// The fixture trees live in a temporary folder named by XDG variables set
// here; the icons render offscreen.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Hostara/Applications/App.h"
#include "Hostara/Applications/AppRunnerMonitor.h"
#include "Hostara/Applications/FileIconManager.h"
#include "Hostara/Apps/Apps.h"
#include "Hostara/Files/FileMonitor.h"
#include "platform/qt/ApplicationEntries.h"
#include "platform/qt/QtRunLoop.h"

// POSIX leaves this declaration to the program. The spawn calls below pass it on, so children
// inherit this process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 2000;
constexpr int kSleepers = 1000;
constexpr int kIdentifiers = 20;
// Exactly 1,600 blocks of 64 KiB, so the writer ends on this count without a partial block.
constexpr std::size_t kAppendedBytes = 100 * 1024 * 1024;

fs::path benchRoot() {
  // The folder is made on the first call and shared by the whole run. The process id in its name
  // keeps two runs at the same time apart; main() removes it at the end.
  static fs::path root = [] {
    fs::path r = fs::temp_directory_path() / ("ostravo-bench-desktop-" + std::to_string(::getpid()));
    fs::create_directories(r);
    return r;
  }();
  return root;
}

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// 2,000 entries in the system folder (every tenth in a subfolder), each with
// one of ten theme icons; every other one with metainfo.
void makeEntries() {
  // The library may call a benchmark function several times while it looks for an iteration count,
  // and several benchmarks need the same tree, so only the first call builds it.
  static bool made = false;
  if (made) return;
  made = true;
  fs::path share = benchRoot() / "share";
  fs::path data = benchRoot() / "data";
  write(share / "icons/hicolor/index.theme",
        "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Threshold\n");
  for (int i = 0; i < 10; ++i) {
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(QColor(i * 20, 100, 200));
    fs::create_directories(share / "icons/hicolor/48x48/apps");
    image.save(QString::fromStdString((share / ("icon" + std::to_string(i) + ".png")).string()));
    fs::rename(share / ("icon" + std::to_string(i) + ".png"),
               share / "icons/hicolor/48x48/apps" / ("org.bench.Icon" + std::to_string(i) + ".png"));
  }
  for (int i = 0; i < kEntries; ++i) {
    std::string id = "org.bench.App" + std::to_string(i);
    // Indexes 0, 10, 20 and so on go into the subfolder, 200 of the 2,000, so a scan has to
    // descend to find them all.
    fs::path file =
        i % 10 == 0 ? share / "applications/sub" / (id + ".desktop") : share / "applications" / (id + ".desktop");
    write(file, "[Desktop Entry]\nType=Application\nName=Application " + std::to_string(i) + "\nName[de]=Anwendung " +
                    std::to_string(i) +
                    "\nComment=An application\nExec=/bin/true %U\n"
                    "Icon=org.bench.Icon" +
                    std::to_string(i % 10) + "\nCategories=Utility;\n");
    // Even indexes get a metainfo file with two releases, the newer one first: App4 has 1.4 from
    // 2024 before 0.9 from 2023.
    if (i % 2 == 0) {
      write(share / "metainfo" / (id + ".metainfo.xml"),
            "<?xml version=\"1.0\"?>\n<component type=\"desktop-application\"><id>" + id +
                "</id><releases><release version=\"1." + std::to_string(i) +
                "\" date=\"2024-01-01\"/><release version=\"0.9\" date=\"2023-01-01\"/></releases></component>\n");
    }
  }
  fs::create_directories(data / "applications");
  // Both variables point into the fixture, so applications installed on the machine do not change
  // the amount of work. The German locale matches the Name[de] lines written above.
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  setenv("XDG_DATA_DIRS", share.c_str(), 1);
  setenv("LC_ALL", "de_DE.UTF-8", 1);
}

QApplication& application() {
  // QApplication keeps references to argc and argv for as long as it lives, so they are static.
  static int argc = 1;
  static char name[] = "bench_desktop";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // Must be set before the constructor runs, because Qt chooses its platform plugin there.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto* a = new QApplication(argc, argv);
    platform::installQtMainRunLoop();
    return a;
  }();
  return *app;
}

void BM_ScanDesktopEntries(benchmark::State& state) {
  application();
  makeEntries();
  std::size_t found = 0;
  for (auto _ : state) {
    // Clears the shared icon manager on each pass, so that no pass profits from icons loaded by
    // the one before.
    Hostara::FileIconManager::shared().clear();
    auto apps = Hostara::Apps::installedApplications();
    found = apps.size();
    benchmark::DoNotOptimize(apps);
  }
  state.counters["applications"] = static_cast<double>(found);
}
BENCHMARK(BM_ScanDesktopEntries)->Unit(benchmark::kMillisecond);

void BM_ScanDesktopEntriesWithoutRecords(benchmark::State& state) {
  makeEntries();
  for (auto _ : state) benchmark::DoNotOptimize(platform::ApplicationEntries::scan());
}
BENCHMARK(BM_ScanDesktopEntriesWithoutRecords)->Unit(benchmark::kMillisecond);

void BM_IconCold(benchmark::State& state) {
  application();
  makeEntries();
  for (auto _ : state) {
    // A new manager for each pass starts with nothing cached; making and destroying it is part of
    // the measured time.
    Hostara::FileIconManager manager;
    benchmark::DoNotOptimize(manager.iconNamed("org.bench.App7"));
  }
}
BENCHMARK(BM_IconCold)->Unit(benchmark::kMicrosecond);

void BM_IconCached(benchmark::State& state) {
  application();
  makeEntries();
  Hostara::FileIconManager manager;
  // This first lookup fills the cache outside the timed loop.
  manager.iconNamed("org.bench.App7");
  for (auto _ : state) benchmark::DoNotOptimize(manager.iconNamed("org.bench.App7"));
}
BENCHMARK(BM_IconCached)->Unit(benchmark::kMicrosecond);

// 1,000 sleeping processes, and 20 applications of which every fourth runs.
class Sleepers {
 public:
  Sleepers() {
    // Comes first because it points XDG_DATA_HOME at the data folder, where the entries of the
    // monitored programs are written below.
    makeEntries();
    fs::path bin = benchRoot() / "bin";
    fs::create_directories(bin);
    for (int i = 0; i < kIdentifiers; ++i) {
      fs::path program = bin / ("monitored" + std::to_string(i));
      // Each application gets its own copy of sleep, so its processes have an executable path that
      // no other application shares.
      if (!fs::exists(program)) fs::copy_file("/bin/sleep", program);
      write(benchRoot() / "data/applications" / ("org.bench.Monitored" + std::to_string(i) + ".desktop"),
            "[Desktop Entry]\nType=Application\nName=M\nExec=" + program.string() + " 600\n");
      identifiers.push_back("org.bench.Monitored" + std::to_string(i));
    }
    for (int i = 0; i < kSleepers; ++i) {
      // Indexes 0, 4, 8, 12 and 16 start their own program, so 5 of the 20 applications run; the
      // other 995 processes are plain sleep.
      std::string program = i < kIdentifiers && i % 4 == 0 ? (bin / ("monitored" + std::to_string(i))).string()
                                                           : std::string("/bin/sleep");
      const char* argv[] = {program.c_str(), "600", nullptr};
      pid_t pid;
      // Only processes that really started are remembered, so the destructor signals nothing else.
      if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) == 0) {
        pids_.push_back(pid);
      }
    }
  }
  // All are killed before the first wait, so they end side by side. The wait reaps them; until
  // then they would stay in the process table as zombies.
  ~Sleepers() {
    for (pid_t pid : pids_) ::kill(pid, SIGKILL);
    for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
  }
  std::vector<std::string> identifiers;

 private:
  std::vector<pid_t> pids_;
};

Sleepers& sleepers() {
  // Started once for both monitor benchmarks and ended after main() returns. By then the folder is
  // already removed, which Linux allows while programs from it still run.
  static Sleepers instance;
  return instance;
}

class Counter : public Hostara::AppRunnerMonitorDelegate {
 public:
  void didCheck(const std::string&, bool running) override { runningCount += running ? 1 : 0; }
  int runningCount = 0;
};

void BM_MonitorRefresh20Identifiers(benchmark::State& state) {
  auto& s = sleepers();
  auto monitor = std::make_shared<Hostara::AppRunnerMonitor>(s.identifiers, 1.0);
  auto counter = std::make_shared<Counter>();
  monitor->delegate = counter;
  for (auto _ : state) {
    // Reset on each pass, so that the counter reported below belongs to the last refresh and not
    // to the sum of all.
    counter->runningCount = 0;
    monitor->refresh();
  }
  state.counters["running"] = counter->runningCount;
  state.counters["processes"] = static_cast<double>(std::distance(fs::directory_iterator("/proc"), {}));
}
BENCHMARK(BM_MonitorRefresh20Identifiers)->Unit(benchmark::kMillisecond);

void BM_IsRunningOneIdentifierAtATime(benchmark::State& state) {
  auto& s = sleepers();
  for (auto _ : state) {
    int running = 0;
    for (const auto& id : s.identifiers) running += Hostara::Apps::isRunning(id) ? 1 : 0;
    benchmark::DoNotOptimize(running);
  }
}
BENCHMARK(BM_IsRunningOneIdentifierAtATime)->Unit(benchmark::kMillisecond);

// Peak resident memory of a process since the last reset, in KiB (VmHWM).
long peakKiB(const std::string& process = "self") {
  std::ifstream status("/proc/" + process + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // In a line such as "VmHWM:    1234 kB" the prefix takes six characters; stol skips the blanks
    // and stops before the unit, giving 1234. Without such a line, as when the process is gone,
    // the result is 0.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// On Linux, writing 5 here sets the peak back to the current resident size. Otherwise a higher
// peak from an earlier benchmark would hide the growth.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Appends the bytes in 64 KiB writes from a thread of its own.
std::thread writer(const fs::path& file) {
  // The path is captured by copy, so the thread does not depend on the caller's object. The caller
  // has to join the thread.
  return std::thread([file] {
    std::string block(64 * 1024, 'x');
    // A line break every 80 bytes makes the block look like a log, with 820 breaks in 65,536
    // bytes.
    for (std::size_t i = 0; i < block.size(); i += 80) block[i] = '\n';
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND);
    for (std::size_t written = 0; written < kAppendedBytes; written += block.size()) {
      if (::write(fd, block.data(), block.size()) < 0) break;
    }
    ::close(fd);
  });
}

class Sink : public Hostara::FileMonitorDelegate {
 public:
  // Counts the bytes and drops the text, so that the sink adds no stored copy to the measured
  // memory.
  void didAppend(const std::string& text) override { received += text.size(); }
  std::size_t received = 0;
};

void BM_FileMonitor100MB(benchmark::State& state) {
  application();
  for (auto _ : state) {
    fs::path file = benchRoot() / "followed.log";
    write(file, "start\n");
    std::error_code error;
    auto monitor = Hostara::FileMonitor::open(file, error);
    auto sink = std::make_shared<Sink>();
    monitor->setDelegate(sink);
    // The peak is reset and read just before the writer starts, so the growth leaves out what the
    // process already held.
    resetPeak();
    long before = peakKiB();
    auto start = std::chrono::steady_clock::now();
    // The writer appends in its own thread while this one handles Qt events in turns of up to 10
    // ms, checking the received count between them.
    auto thread = writer(file);
    while (sink->received < kAppendedBytes) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    thread.join();
    // With manual time the library uses this value, so creating the file, opening the monitor and
    // cleaning up do not count.
    state.SetIterationTime(seconds);
    // Megabytes are decimal here: 104,857,600 bytes in half a second give about 210 MB/s.
    state.counters["MB/s"] = kAppendedBytes / 1e6 / seconds;
    state.counters["peak_growth_KiB"] = static_cast<double>(peakKiB() - before);
    fs::remove(file);
  }
}
BENCHMARK(BM_FileMonitor100MB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TailFollow100MB(benchmark::State& state) {
  for (auto _ : state) {
    fs::path file = benchRoot() / "tailed.log";
    write(file, "start\n");
    int out[2];
    if (::pipe(out) != 0) state.SkipWithError("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, and the read end is closed in
    // the child, since only this process reads.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Starting at byte count 0 from the end leaves out the "start" line, so only appended bytes
    // reach the pipe.
    const char* argv[] = {"tail", "-c", "0", "-f", file.c_str(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "tail", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("tail cannot be started");
      return;
    }
    // The parent then closes its own write end; while it held that open, a read could not report
    // end of file if tail ended early.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // Bytes appended before tail reaches the end would not be printed, and the read loop would
    // wait for them.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // tail is at the end
    auto start = std::chrono::steady_clock::now();
    auto thread = writer(file);
    std::vector<char> buffer(1 << 16);
    std::size_t received = 0;
    while (received < kAppendedBytes) {
      ssize_t n = ::read(out[0], buffer.data(), buffer.size());
      if (n <= 0) break;
      received += static_cast<std::size_t>(n);
    }
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    thread.join();
    // Has to be read while tail is alive: once it is killed and reaped, its /proc entry is gone.
    // This is the whole peak of tail, not a growth over a baseline.
    long tailPeak = peakKiB(std::to_string(pid));
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    ::close(out[0]);
    state.SetIterationTime(seconds);
    state.counters["MB/s"] = kAppendedBytes / 1e6 / seconds;
    state.counters["tail_peak_KiB"] = static_cast<double>(tailPeak);
    fs::remove(file);
  }
}
BENCHMARK(BM_TailFollow100MB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Written out instead of the library's macro so that the fixture folder can be removed after the
// last benchmark.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  // With an error code, a failed removal does not throw and the run still ends normally.
  fs::remove_all(benchRoot(), ec);
  return 0;
}
