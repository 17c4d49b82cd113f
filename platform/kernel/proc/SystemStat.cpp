/*
 * Reads the processor counters and the load figures from two proc files, each through its own kept
 * file. The read methods only fetch text and pass it to the static parsers, which need no reader
 * and can be given any text. A failed read and text without the required parts both come back as
 * an absent result.
 */
#include "platform/kernel/proc/SystemStat.h"

#include <charconv>
#include <cstdlib>

#include "platform/kernel/FileReader.h"
#include "platform/kernel/TextFields.h"

namespace platform::kernel {

namespace {

CpuTicks parseTicks(std::string_view rest) {
  // Starts at zero so that a line with fewer than eight columns still parses, its missing counters
  // reading 0; further columns are ignored.
  std::uint64_t values[8] = {};
  for (auto& value : values) {
    auto field = nextField(rest);
    if (field.empty()) break;
    parseUnsigned(field, value);
  }
  // The initialization is positional: this order must match the member order of CpuTicks.
  return {values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]};
}

}  // namespace

SystemStatReader::SystemStatReader(std::string root)
    : stat_(FileReader(root).path("proc/stat")), loadAverage_(FileReader(root).path("proc/loadavg")) {}

std::optional<SystemStat> SystemStatReader::parseStat(std::string_view text) {
  SystemStat stat;
  bool sawTotal = false;
  forEachLine(text, [&](std::string_view line) {
    std::string_view rest = line;
    std::string_view key = nextField(rest);
    if (key == "cpu") {
      stat.total = parseTicks(rest);
      sawTotal = true;
    } else if (key.size() > 3 && key.substr(0, 3) == "cpu") {
      int number;
      // "cpu3" yields number 3; a key whose remainder is not a number adds no processor.
      if (parseUnsigned(key.substr(3), number)) stat.processors.push_back({number, parseTicks(rest)});
    } else if (key == "btime") {
      std::int64_t boot;
      if (parseUnsigned(nextField(rest), boot)) stat.bootTime = boot;
    }
  });
  // The total line is mandatory, while a missing btime only leaves bootTime absent.
  if (!sawTotal) return std::nullopt;
  return stat;
}

std::optional<LoadAverage> SystemStatReader::parseLoadAverage(std::string_view text) {
  // "0.10 0.20 0.30 2/179 4242"
  LoadAverage load;
  std::string_view rest = text;
  double* averages[3] = {&load.one, &load.five, &load.fifteen};
  for (double* average : averages) {
    std::string field(nextField(rest));
    char* end = nullptr;
    *average = std::strtod(field.c_str(), &end);
    // The empty check is needed because strtod on an empty string also stops at the terminator;
    // "0.10x" fails since parsing stops at the x.
    if (field.empty() || *end != '\0') return std::nullopt;
  }
  std::string_view entities = nextField(rest);
  auto slash = entities.find('/');
  // "2/179" gives 2 runnable and 179 threads.
  if (slash == std::string_view::npos || !parseUnsigned(entities.substr(0, slash), load.runnable) ||
      !parseUnsigned(entities.substr(slash + 1), load.threads))
    return std::nullopt;
  return load;
}

std::optional<SystemStat> SystemStatReader::readStat() const {
  auto text = stat_.read();
  if (!text) return std::nullopt;
  return parseStat(*text);
}

std::optional<LoadAverage> SystemStatReader::readLoadAverage() const {
  auto text = loadAverage_.readLine();
  if (!text) return std::nullopt;
  return parseLoadAverage(*text);
}

}  // namespace platform::kernel
