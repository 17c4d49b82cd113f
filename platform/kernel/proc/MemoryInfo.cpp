/*
 * Turns the text of proc/meminfo below a root folder into a map from field name to byte count. The
 * reader loads the whole file and passes it to the parser, which skips a line it cannot interpret
 * and carries on, so one odd line costs only its own field.
 */
#include "platform/kernel/proc/MemoryInfo.h"

#include <unistd.h>

#include "platform/kernel/FileReader.h"
#include "platform/kernel/TextFields.h"

namespace platform::kernel {

std::optional<std::uint64_t> MemoryInfo::field(std::string_view name) const {
  auto it = fields_.find(name);
  if (it == fields_.end()) return std::nullopt;
  return it->second;
}

MemoryInfo MemoryInfo::parse(std::string_view text) {
  MemoryInfo info;
  forEachLine(text, [&](std::string_view line) {
    // "Active(anon):      56 kB"
    auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return;
    std::string_view rest = line.substr(colon + 1);
    std::uint64_t value;
    if (!parseUnsigned(nextField(rest), value)) return;
    std::string_view unit = nextField(rest);
    if (unit == "kB") {
      // Checked before multiplying, because the unsigned product would wrap silently; 56 kB passes
      // and is stored as 57344.
      if (value > UINT64_MAX / 1024) return;
      value *= 1024;
    } else if (!unit.empty()) {
      return;
    }
    // A name that occurs twice keeps its last value.
    info.fields_.insert_or_assign(std::string(line.substr(0, colon)), value);
  });
  return info;
}

MemoryInfoReader::MemoryInfoReader(std::string root) : root_(std::move(root)) {}

std::optional<MemoryInfo> MemoryInfoReader::read() const {
  auto text = FileReader(root_).read("proc/meminfo");
  if (!text) return std::nullopt;
  return MemoryInfo::parse(*text);
}

std::uint64_t physicalMemoryOfSystem() {
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long size = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size) : 0;
}

}  // namespace platform::kernel
