/*
 * Publishes memory figures in the provider's own store, taking each update from a single meminfo
 * reading. The constructor registers the keys through setup; update then converts a reading with
 * statistics, derives used, free and the used fraction, and stores all seven values.
 * readStatistics takes a reading of its own and leaves the store alone.
 */
#include "Sondex/System/MemoryController.h"

#include "Baselith/DataProvider/DataStore.h"
#include "Baselith/DataProvider/NumberIdentifier.h"
#include "Baselith/Foundation/Images.h"
#include "Sondex/Resources.h"
#include "platform/kernel/proc/ProcessTable.h"

namespace Sondex {

MemoryController::MemoryController(std::string root)
    : reader_(std::move(root)),
      pageSize_(static_cast<std::uint64_t>(platform::kernel::ProcessTableReader::pageSize())) {
  // The base class has already created store_, so the identifiers can be added here; setStore does
  // not add them to a replacement.
  setup();
}

void MemoryController::setup() {
  auto icon = Baselith::Images::symbol("memorychip");
  for (const char* key : {Memory::active, Memory::compressed, Memory::inactive, Memory::wired, Memory::used,
                          Memory::free, Memory::usedFraction}) {
    store_->add(Baselith::NumberIdentifier::make(key, bundle().localizedString(key, "System"),
                                                 {Baselith::IdentifierCategory::size, true, std::nullopt, icon}));
  }
  // Let the fraction's identifier see both ends of its range.
  store_->setValue(Memory::usedFraction, 1.0);
  // Zero goes last so that it is the value left standing until the first update.
  store_->setValue(Memory::usedFraction, 0.0);
}

MemoryStatistics MemoryController::statistics(const std::optional<platform::kernel::MemoryInfo>& info) {
  if (!info) return {};
  auto bytes = [&](const char* name) { return static_cast<double>(info->fieldOrZero(name)); };
  MemoryStatistics statistics;
  statistics.free = bytes("MemFree");
  statistics.active = bytes("Active");
  statistics.inactive = bytes("Inactive");
  statistics.wired = bytes("Unevictable") + bytes("KernelStack") + bytes("PageTables") + bytes("SUnreclaim");
  statistics.compressed = bytes("Zswap");
  return statistics;
}

std::uint64_t MemoryController::physicalMemory(const std::optional<platform::kernel::MemoryInfo>& info) {
  if (info) {
    if (auto total = info->field("MemTotal")) return *total;
  }
  return platform::kernel::physicalMemoryOfSystem();
}

MemoryStatistics MemoryController::readStatistics() const { return statistics(reader_.read()); }

void MemoryController::update(double) {
  // Used and physical memory both come from this reading. Without one, used is 0 and free is the
  // whole physical size the system reports.
  auto info = reader_.read();
  MemoryStatistics statistics = MemoryController::statistics(info);
  store_->setValue(Memory::active, statistics.active);
  store_->setValue(Memory::compressed, statistics.compressed);
  store_->setValue(Memory::inactive, statistics.inactive);
  store_->setValue(Memory::wired, statistics.wired);
  auto used = static_cast<std::uint64_t>((statistics.active + statistics.compressed) + statistics.wired);
  std::uint64_t physical = physicalMemory(info);
  // With 8 GiB physical, 3 active, 0 compressed and 1 wired, used is 4, free 4 and the fraction
  // 0.5. The comparison keeps the unsigned difference from wrapping when used exceeds physical.
  std::uint64_t free = physical > used ? physical - used : 0;
  double fraction = physical > 0 ? std::min(1.0, static_cast<double>(used) / static_cast<double>(physical)) : 0.0;
  store_->setValue(Memory::usedFraction, fraction);
  store_->setValue(Memory::free, free);
  store_->setValue(Memory::used, used);
}

}  // namespace Sondex
