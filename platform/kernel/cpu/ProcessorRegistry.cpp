/*
 * Builds processor entries from the sysfs CPU folder below a given root. processors() first
 * collects the cpuN folders, then fills each entry's property map from its of_node files, passing
 * numbers through cellsToNumber and falling back to cpufreq for the clock. onlineCount() reads the
 * "online" ranges and leaves the counting to countCpuList. Files are read again on each call, and
 * machine() asks uname, so the root has no effect on it.
 */
#include "platform/kernel/cpu/ProcessorRegistry.h"

#include <dirent.h>
#include <sys/utsname.h>

#include <algorithm>

#include "platform/kernel/FileReader.h"
#include "platform/kernel/TextFields.h"
#include "platform/kernel/machine/Processors.h"

namespace platform::kernel {

namespace {

constexpr std::string_view kCpuFolder = "sys/devices/system/cpu/";

// Width must not exceed 8, since a shift by 64 bits or more is undefined; the callers pass 4 or 8.
// For example, 0x1234 with width 4 gives the bytes 34 12 00 00.
std::string littleEndian(std::uint64_t value, size_t width) {
  std::string out(width, '\0');
  for (size_t i = 0; i < width; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xff);
  return out;
}

}  // namespace

ProcessorRegistry::ProcessorRegistry(std::string root) : root_(std::move(root)) {}

std::optional<std::string> ProcessorRegistry::cellsToNumber(std::string_view cells) {
  if (cells.size() != 4 && cells.size() != 8) return std::nullopt;
  std::uint64_t value = 0;
  // The bytes 00 00 03 E8 build up to 1000 and leave as E8 03 00 00. Reading them as unsigned char
  // matters: a signed E8 would extend its sign over the higher bits.
  for (unsigned char byte : cells) value = (value << 8) | byte;
  return littleEndian(value, cells.size());
}

std::optional<int> ProcessorRegistry::countCpuList(std::string_view list) {
  auto numbers = ProcessorReader::parseCpuList(list);
  if (!numbers) return std::nullopt;
  return static_cast<int>(numbers->size());
}

std::vector<ProcessorEntry> ProcessorRegistry::processors() const {
  FileReader files(root_);
  std::vector<ProcessorEntry> entries;
  DIR* dir = ::opendir(files.path(kCpuFolder).c_str());
  if (!dir) return entries;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    int number;
    // The prefix alone does not suffice, because the folder also holds names such as "cpufreq"
    // whose remainder is no number.
    if (name.size() > 3 && name.substr(0, 3) == "cpu" && parseUnsigned(name.substr(3), number)) {
      entries.emplace_back().number = number;
    }
  }
  ::closedir(dir);
  // readdir promises no order. Comparing numbers puts cpu2 before cpu10, which comparing names
  // would not.
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.number < b.number; });

  for (auto& entry : entries) {
    std::string folder = std::string(kCpuFolder) + "cpu" + std::to_string(entry.number) + "/";
    if (auto compatible = files.read(folder + "of_node/compatible", 4096)) {
      entry.properties["compatible"] = *compatible;
    }
    for (const char* name : {"clock-frequency", "bus-frequency", "timebase-frequency"}) {
      auto cells = files.read(folder + "of_node/" + name, 64);
      // The timebase is often given once for all processors, on their parent node.
      if (!cells && std::string_view(name) == "timebase-frequency")
        cells = files.read(folder + "of_node/../" + name, 64);
      if (!cells) continue;
      if (auto number = cellsToNumber(*cells)) entry.properties[name] = *number;
    }
    if (!entry.properties.count("clock-frequency")) {
      std::uint64_t kilohertz;
      auto text = files.readLine(folder + "cpufreq/cpuinfo_max_freq");
      if (text && parseUnsigned(std::string_view(*text), kilohertz) && kilohertz > 0) {
        // cpufreq reports kilohertz. Eight bytes are needed because 5000000 kHz is 5000000000 Hz,
        // more than 32 bits can hold.
        entry.properties["clock-frequency"] = littleEndian(kilohertz * 1000, 8);
      }
    }
  }
  return entries;
}

std::optional<int> ProcessorRegistry::onlineCount() const {
  auto text = FileReader(root_).readLine(std::string(kCpuFolder) + "online");
  if (!text) return std::nullopt;
  auto count = countCpuList(*text);
  // A list that names no processor counts as unknown, so callers do not receive zero.
  if (!count || *count <= 0) return std::nullopt;
  return count;
}

std::optional<std::string> ProcessorRegistry::machineCompatible() const {
  return FileReader(root_).read("sys/firmware/devicetree/base/compatible", 4096);
}

std::string ProcessorRegistry::machine() {
  utsname names{};
  if (::uname(&names) != 0) return {};
  return names.machine;
}

}  // namespace platform::kernel
