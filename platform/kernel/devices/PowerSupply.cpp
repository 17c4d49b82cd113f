/*
 * Reads power supply entries from sysfs, one small file per property. entries() lists the folder
 * names and passes each to entry(), which fetches the fields through the helpers text() and
 * number(). A missing file leaves its own field absent and does not discard the entry. Nothing is
 * kept between calls, so each call shows the files as they are then.
 */
#include "platform/kernel/devices/PowerSupply.h"

#include <algorithm>
#include <filesystem>

#include "platform/kernel/TextFields.h"
#include "platform/kernel/devices/Listing.h"
#include "platform/kernel/Utf8.h"

namespace platform::kernel {

namespace {

std::optional<std::string> text(const FileReader& reader, const std::string& folder, const char* file) {
  auto line = reader.readLine(folder + "/" + file);
  if (!line) return std::nullopt;
  while (!line->empty() && (line->back() == ' ' || line->back() == '\r')) line->pop_back();
  return toValidUtf8(*line);
}

// The sign is taken off first because the digits are parsed as unsigned: "-5" becomes 5 and then
// -5. Magnitudes above INT64_MAX are refused, so neither the cast nor the negation can overflow.
std::optional<std::int64_t> number(const FileReader& reader, const std::string& folder, const char* file) {
  auto value = text(reader, folder, file);
  if (!value) return std::nullopt;
  std::string_view field = *value;
  bool negative = !field.empty() && field.front() == '-';
  if (negative) field.remove_prefix(1);
  std::uint64_t n = 0;
  if (!parseUnsigned(field, n) || n > std::uint64_t(INT64_MAX)) return std::nullopt;
  return negative ? -static_cast<std::int64_t>(n) : static_cast<std::int64_t>(n);
}

}  // namespace

PowerSupplyReader::PowerSupplyReader(std::string root) : reader_(std::move(root)) {}

std::optional<PowerSupplyEntry> PowerSupplyReader::entry(const std::string& name) const {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
  const std::string folder = "sys/class/power_supply/" + name;
  std::error_code ec;
  // The check follows links, which matters because sysfs normally lists supplies as links to their
  // folders.
  if (!std::filesystem::is_directory(reader_.path(folder), ec)) return std::nullopt;
  PowerSupplyEntry e;
  e.name = name;
  // The type is not optional in the entry, so a missing file shows as an empty text.
  e.type = text(reader_, folder, "type").value_or("");
  e.scope = text(reader_, folder, "scope");
  e.capacity = number(reader_, folder, "capacity");
  e.capacityLevel = text(reader_, folder, "capacity_level");
  e.status = text(reader_, folder, "status");
  e.modelName = text(reader_, folder, "model_name");
  e.manufacturer = text(reader_, folder, "manufacturer");
  e.serialNumber = text(reader_, folder, "serial_number");
  // Only a link is resolved: a plain folder would resolve to itself and report "device" as the
  // device's name.
  if (std::filesystem::is_symlink(reader_.path(folder + "/device"), ec)) {
    auto target = std::filesystem::canonical(reader_.path(folder + "/device"), ec);
    if (!ec && !target.filename().empty()) e.deviceName = toValidUtf8(target.filename().string());
  }
  return e;
}

std::vector<PowerSupplyEntry> PowerSupplyReader::entries() const {
  const auto names = sortedEntryNames(reader_, "sys/class/power_supply");
  std::vector<PowerSupplyEntry> out;
  out.reserve(names.size());
  for (const auto& name : names) {
    if (auto e = entry(name)) out.push_back(std::move(*e));
  }
  return out;
}

}  // namespace platform::kernel
