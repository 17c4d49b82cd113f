/*
 * Holds the history as a hash map from interface and day to byte totals, beside a set of the days
 * that were set outright. Setting a day writes both, while adding touches just the map. The
 * readers look entries up without inserting, so a day that was never counted reads as zeros and
 * leaves no entry behind.
 */
#include "Ostravo_Pro/Database/DatabaseCache.h"

#include <fmt/format.h>

#include <functional>

namespace Ostravo {

std::string CacheData::key() const { return fmt::format("{}::{}.{}.{}", identifier, day, month, year); }

std::size_t CacheDataHash::operator()(const CacheData& key) const noexcept {
  std::size_t h = std::hash<std::string>{}(key.identifier);
  // The year fills the upper 32 bits, with month and day below it: 7 March gives 3 * 256 + 7 = 775
  // there.
  std::uint64_t date = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.year)) << 32) ^
                       (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.month)) << 8) ^
                       static_cast<std::uint32_t>(key.day);
  return h ^ (std::hash<std::uint64_t>{}(date) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

void DatabaseCache::set(const std::string& identifier, std::int32_t day, std::int32_t month, std::int32_t year,
                        std::uint64_t download, std::uint64_t upload) {
  CacheData key{identifier, day, month, year};
  // The set copies the key before the map takes it by move; the other way round it could store a
  // key without its name.
  replaced_.insert(key);
  data_[std::move(key)] = TrafficTotals{download, upload};
}

void DatabaseCache::add(const std::string& identifier, std::int32_t day, std::int32_t month, std::int32_t year,
                        std::uint64_t download, std::uint64_t upload) {
  data_[CacheData{identifier, day, month, year}].add(download, upload);
}

TrafficTotals DatabaseCache::total(const std::string& identifier) const {
  TrafficTotals sum;
  for (const auto& [key, totals] : data_) {
    if (key.identifier == identifier) sum.add(totals.download, totals.upload);
  }
  return sum;
}

TrafficTotals DatabaseCache::monthTotal(const std::string& identifier, std::int32_t month, std::int32_t year) const {
  // At most 31 lookups, however long the history is.
  TrafficTotals sum;
  CacheData key{identifier, 0, month, year};
  // The days a short month lacks find no entry and add nothing.
  for (key.day = 1; key.day <= 31; ++key.day) {
    auto it = data_.find(key);
    if (it != data_.end()) sum.add(it->second.download, it->second.upload);
  }
  return sum;
}

TrafficTotals DatabaseCache::dayTotal(const std::string& identifier, std::int32_t day, std::int32_t month,
                                      std::int32_t year) const {
  auto it = data_.find(CacheData{identifier, day, month, year});
  return it == data_.end() ? TrafficTotals{} : it->second;
}

}  // namespace Ostravo
