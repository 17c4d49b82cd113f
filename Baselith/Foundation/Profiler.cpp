/*
 * Times sections by storing each start time under its name and taking the entry out again when the
 * section ends. The lookup and the removal share one write on the table, and the line is printed
 * after that write has returned.
 */
#include "Baselith/Foundation/Profiler.h"

#include <fmt/format.h>

#include <cstdio>
#include <optional>

#include "Baselith/DataProvider/BLDictionary.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"

namespace Baselith {

namespace {

using Table = BLDictionary<std::string, double>;

// Built on first use, so it is ready even for a section started during static initialisation.
Table& runningSections() {
  static Table table;
  return table;
}

void report(const std::string& name, double startTime, double endTime) {
  // The clock counts seconds: 2.0 to 2.0125 prints as 12.50000 ms.
  const std::string line = fmt::format("{}: {:.5f} ms\n", name, (endTime - startTime) * 1000.0);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

void Profiler::start(const std::string& name) { runningSections().set(name, platform::clock().monotonic()); }

void Profiler::startDefault() { start(defaultName); }

void Profiler::stop(const std::string& name) {
  // Read before the table is touched, so waiting for other threads does not lengthen the measured
  // time.
  const double now = platform::clock().monotonic();
  // Taken out in one step, so a section ends only once even when two
  // threads stop it together.
  auto startTime = runningSections().write([&](Table::Map& map) -> std::optional<double> {
    auto it = map.find(name);
    if (it == map.end()) return std::nullopt;
    double time = it->second;
    map.erase(it);
    return time;
  });
  if (startTime) report(name, *startTime, now);
}

void Profiler::stopSingle() {
  const double now = platform::clock().monotonic();
  auto section = runningSections().write([](Table::Map& map) -> std::optional<std::pair<std::string, double>> {
    if (map.size() != 1) return std::nullopt;
    // Copied first, since clear() destroys the entry.
    auto entry = *map.begin();
    map.clear();
    return entry;
  });
  if (!section) {
    platform::logWarning(
        "Baselith/Profiler",
        "This function can not be used with more than one active Profiler. (no single running section)");
    return;
  }
  report(section->first, section->second, now);
}

}  // namespace Baselith
