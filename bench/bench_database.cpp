// Saving and loading the traffic history: ten interfaces times ten years of
// days (36,500 rows). Targets on the development machine: a save under
// 100 ms, a load (open, check, read every row) under 50 ms. BM_SaveToday
// shows the usual periodic save, where only today's days changed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "Ostravo_Pro/Database/Database.h"
#include "platform/core/Log.h"

namespace {

namespace fs = std::filesystem;
using Ostravo::Database;

constexpr int kInterfaces = 10;
constexpr int kYears = 10;
constexpr int kDaysPerYear = 365;

class Folder {
 public:
  Folder() : path_(fs::temp_directory_path() / ("ostravo-bench-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Folder() { fs::remove_all(path_); }
  fs::path file() const { return path_ / "Persistence.sqlite"; }
  void clear() {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }

 private:
  fs::path path_;
};

// Ten years of days as (day, month, year), with 31-day months cut to 365 days.
void fill(Database& database, std::uint64_t extra) {
  for (int i = 0; i < kInterfaces; ++i) {
    std::string name = "eth" + std::to_string(i);
    for (int y = 0; y < kYears; ++y) {
      for (int d = 0; d < kDaysPerYear; ++d) {
        database.cache().set(name, d % 31 + 1, d / 31 + 1, 2015 + y, 1'000'000'000ULL + d * 1000ULL + extra,
                             200'000'000ULL + y + extra);
      }
    }
  }
}

// Every row written into a file that already holds every row (each save
// changes every total), as the periodic and the quit saves do.
void BM_SaveAll(benchmark::State& state) {
  platform::setLogLevel(platform::LogLevel::Warning);
  Folder folder;
  Database database(folder.file());
  fill(database, 0);
  database.save();
  std::uint64_t extra = 1;
  for (auto _ : state) {
    state.PauseTiming();
    fill(database, extra++);
    state.ResumeTiming();
    if (!database.save()) state.SkipWithError("save failed");
  }
  state.counters["rows"] = static_cast<double>(database.cache().data().size());
}
BENCHMARK(BM_SaveAll)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The save every five minutes: today's day of each interface changed, the
// other 36,490 days as they were.
void BM_SaveToday(benchmark::State& state) {
  platform::setLogLevel(platform::LogLevel::Warning);
  Folder folder;
  Database database(folder.file());
  fill(database, 0);
  database.save();
  for (auto _ : state) {
    for (int i = 0; i < kInterfaces; ++i) database.cache().add("eth" + std::to_string(i), 31, 12, 2024, 1000, 100);
    if (!database.save()) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveToday)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The first save of a full cache into an empty file.
void BM_SaveIntoNewFile(benchmark::State& state) {
  platform::setLogLevel(platform::LogLevel::Warning);
  Folder folder;
  for (auto _ : state) {
    state.PauseTiming();
    folder.clear();
    auto database = std::make_unique<Database>(folder.file());
    fill(*database, 0);
    state.ResumeTiming();
    if (!database->save()) state.SkipWithError("save failed");
    state.PauseTiming();
    database.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SaveIntoNewFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Opening the file: check, read every row into the cache.
void BM_Load(benchmark::State& state) {
  platform::setLogLevel(platform::LogLevel::Warning);
  Folder folder;
  {
    Database database(folder.file());
    fill(database, 0);
    database.save();
  }
  std::size_t rows = 0;
  for (auto _ : state) {
    auto database = std::make_unique<Database>(folder.file());
    rows = database->cache().data().size();
    benchmark::DoNotOptimize(rows);
    state.PauseTiming();
    database.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
