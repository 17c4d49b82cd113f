/*
 * Reads the kernel's processor files and works out names, counts and kinds of cores from them.
 * ProcessorReader does the reading; CpuInfo and CpuTopology hold the parsed result and answer from
 * it without touching files again. topology() needs the online list first, since it decides which
 * processor folders are read. coreKinds() sorts processors into kinds and leaves it to
 * physicalCores() to fold logical processors into cores.
 */
#include "platform/kernel/machine/Processors.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/kernel/FileReader.h"
#include "platform/kernel/TextFields.h"
#include "platform/kernel/Utf8.h"

namespace platform::kernel {

namespace {

constexpr size_t kMaxCpuList = 65536;
constexpr std::string_view kCpuFolder = "sys/devices/system/cpu/";

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

std::optional<int> readInt(const FileReader& files, const std::string& path) {
  auto line = files.readLine(path);
  if (!line) return std::nullopt;
  std::string_view text = trimmed(*line);
  // The sign is taken off before the digits are parsed and put back afterwards: "-1" is parsed as
  // 1 and returned as -1.
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  int value;
  if (!parseUnsigned(text, value)) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

CpuInfo CpuInfo::parse(std::string_view text) {
  CpuInfo info;
  Fields current;
  forEachLine(text, [&](std::string_view line) {
    if (trimmed(line).empty()) {
      if (!current.empty()) info.blocks_.push_back(std::move(current));
      // A moved-from map has an unspecified content; clearing makes it empty for the next block.
      current.clear();
      return;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string key(trimmed(line.substr(0, colon)));
    if (key.empty()) return;
    // The first colon splits the line, so a value may hold colons itself; emplace keeps the first
    // value when a block repeats a key.
    current.emplace(std::move(key), toValidUtf8(trimmed(line.substr(colon + 1))));
  });
  // Keeps the last block when no blank line follows it.
  if (!current.empty()) info.blocks_.push_back(std::move(current));
  return info;
}

std::optional<std::string> CpuInfo::first(std::string_view key) const {
  for (const auto& block : blocks_) {
    if (auto it = block.find(key); it != block.end()) return it->second;
  }
  return std::nullopt;
}

std::optional<std::string> CpuInfo::processorName() const {
  for (std::string_view key : {"model name", "cpu model", "cpu", "uarch", "Processor"}) {
    // An empty value moves on to the next key, not to a later block with the same key.
    if (auto value = first(key); value && !value->empty()) return value;
  }
  return std::nullopt;
}

size_t CpuInfo::processorCount() const {
  return std::count_if(blocks_.begin(), blocks_.end(), [](const Fields& b) { return b.count("processor") > 0; });
}

// Processors sharing a core collapse into one pair: four processors with (0,0), (0,0), (0,1),
// (0,1) make 2 cores. Numbers that are not online add nothing.
std::uint32_t CpuTopology::physicalCores(const std::vector<int>& numbers) const {
  std::set<int> wanted(numbers.begin(), numbers.end());
  std::set<std::pair<long, long>> cores;
  for (const auto& p : online) {
    if (!wanted.count(p.number)) continue;
    if (p.package && p.core) {
      cores.emplace(*p.package, *p.core);
    } else {
      // Without topology a processor is a core of its own; keep it apart from real pairs.
      cores.emplace(-1 - static_cast<long>(p.number), -1);
    }
  }
  return static_cast<std::uint32_t>(cores.size());
}

std::uint32_t CpuTopology::physicalCores() const {
  std::vector<int> all;
  for (const auto& p : online) all.push_back(p.number);
  return physicalCores(all);
}

std::optional<CoreCounts> CpuTopology::coreKinds() const {
  // Either list is enough; a missing one counts as no cores of that kind.
  if (hybridPerformance || hybridEfficiency) {
    return CoreCounts{physicalCores(hybridPerformance.value_or(std::vector<int>{})),
                      physicalCores(hybridEfficiency.value_or(std::vector<int>{}))};
  }
  if (online.empty()) return std::nullopt;
  int lowest = 0, highest = 0;
  for (size_t i = 0; i < online.size(); ++i) {
    // One processor without a capacity leaves the comparison incomplete, so no kinds are reported.
    if (!online[i].capacity) return std::nullopt;
    int c = *online[i].capacity;
    lowest = i == 0 ? c : std::min(lowest, c);
    highest = i == 0 ? c : std::max(highest, c);
  }
  std::vector<int> fast, frugal;
  // Only the lowest capacity is frugal: 1024, 800 and 400 give two fast processors and one frugal
  // one, while equal capacities make all of them fast.
  for (const auto& p : online) (lowest != highest && *p.capacity == lowest ? frugal : fast).push_back(p.number);
  return CoreCounts{physicalCores(fast), physicalCores(frugal)};
}

ProcessorReader::ProcessorReader(std::string root) : root_(std::move(root)) {}

std::optional<std::vector<int>> ProcessorReader::parseCpuList(std::string_view list) {
  list = trimmed(list);
  std::vector<int> out;
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view range = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    size_t dash = range.find('-');
    int first, last;
    if (dash == std::string_view::npos) {
      if (!parseUnsigned(range, first)) return std::nullopt;
      last = first;
    } else if (!parseUnsigned(range.substr(0, dash), first) || !parseUnsigned(range.substr(dash + 1), last) ||
               last < first) {
      return std::nullopt;
    }
    // The limit is checked before the range is expanded, so a huge range fails without filling
    // memory. Repeated numbers count towards it, since they are removed only at the end. out never
    // grows past the limit, so the subtraction cannot wrap.
    if (static_cast<size_t>(last - first) + 1 > kMaxCpuList - out.size()) return std::nullopt;
    for (int n = first; n <= last; ++n) out.push_back(n);
  }
  // Sorted first because unique removes only equal neighbours: "3,1-3" becomes 1, 2, 3.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::optional<CpuInfo> ProcessorReader::cpuInfo() const {
  auto text = FileReader(root_).read("proc/cpuinfo", 4 * 1024 * 1024);
  if (!text) return std::nullopt;
  return CpuInfo::parse(*text);
}

std::optional<CpuTopology> ProcessorReader::topology() const {
  FileReader files(root_);
  auto onlineText = files.readLine(std::string(kCpuFolder) + "online");
  auto online = onlineText ? parseCpuList(*onlineText) : std::nullopt;
  if (!online || online->empty()) return std::nullopt;
  CpuTopology topology;
  for (int number : *online) {
    std::string folder = std::string(kCpuFolder) + "cpu" + std::to_string(number) + "/";
    CpuTopology::Processor p;
    p.number = number;
    p.package = readInt(files, folder + "topology/physical_package_id");
    p.core = readInt(files, folder + "topology/core_id");
    p.capacity = readInt(files, folder + "cpu_capacity");
    topology.online.push_back(p);
  }
  auto presentText = files.readLine(std::string(kCpuFolder) + "present");
  auto present = presentText ? parseCpuList(*presentText) : std::nullopt;
  // Never below the online count, which also stands in when the present list is missing or
  // malformed.
  topology.configured = static_cast<std::uint32_t>(std::max(present ? present->size() : 0, online->size()));
  auto hybrid = [&](std::string_view pmu) -> std::optional<std::vector<int>> {
    auto text = files.readLine("sys/devices/" + std::string(pmu) + "/cpus");
    return text ? parseCpuList(*text) : std::nullopt;
  };
  topology.hybridPerformance = hybrid("cpu_core");
  topology.hybridEfficiency = hybrid("cpu_atom");
  return topology;
}

}  // namespace platform::kernel
