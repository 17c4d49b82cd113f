/*
 * Reads and writes the two identifier lists in the user defaults, with an in-memory copy in front
 * of each. Reads go through cached(), which loads on first use. Changes go through store(), which
 * writes the defaults and then replaces the copy, so later reads see the new list without loading
 * again.
 */
#include "Bluvia/LowEnergy/LowEnergyPersistency.h"

#include <algorithm>
#include <mutex>

#include "platform/core/UserDefaults.h"

namespace Bluvia {

namespace {

struct Cache {
  std::mutex mutex;  // guards the first load only
  bool loaded = false;
  std::vector<std::string> list;
};

Cache& noBatteryCache() {
  // Allocated once and never freed, so references to the list stay valid even while the program
  // shuts down.
  static Cache* cache = new Cache;
  return *cache;
}
Cache& monitoredCache() {
  static Cache* cache = new Cache;
  return *cache;
}

const std::vector<std::string>& cached(Cache& cache, const char* key) {
  std::lock_guard lock(cache.mutex);
  if (!cache.loaded) {
    cache.list = LowEnergyPersistency::load(key);
    cache.loaded = true;
  }
  // The reference outlives the lock, and a later store() or resetCache() changes the list behind
  // it. Copy the list to keep a snapshot.
  return cache.list;
}

void store(Cache& cache, const char* key, std::vector<std::string> list) {
  platform::PlistArray array;
  array.reserve(list.size());
  for (const auto& id : list) array.emplace_back(id);
  platform::UserDefaults::standard()->set(key, std::move(array));
  // Marked as loaded too, so a list stored before the first read is not loaded again.
  std::lock_guard lock(cache.mutex);
  cache.loaded = true;
  cache.list = std::move(list);
}

void add(Cache& cache, const char* key, const std::string& id) {
  auto list = LowEnergyPersistency::load(key);
  if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
  // Stores even when the identifier was already there, which brings the cache in line with the
  // defaults.
  store(cache, key, std::move(list));
}

}  // namespace

std::vector<std::string> LowEnergyPersistency::load(const std::string& key) {
  auto array = platform::UserDefaults::standard()->arrayValue(key);
  if (!array) return {};
  std::vector<std::string> out;
  out.reserve(array->size());
  for (const auto& value : *array) {
    const auto* text = value.get<std::string>();
    // One element that is not text discards the whole list: an array of "a" and 5 loads as empty,
    // not as "a".
    if (!text) return {};
    out.push_back(*text);
  }
  return out;
}

const std::vector<std::string>& LowEnergyPersistency::noBatteryServiceDevices() {
  return cached(noBatteryCache(), noBatteryServiceKey);
}

const std::vector<std::string>& LowEnergyPersistency::monitoredDevices() {
  return cached(monitoredCache(), monitoredKey);
}

void LowEnergyPersistency::addNoBatteryServiceDevice(const std::string& id) {
  add(noBatteryCache(), noBatteryServiceKey, id);
}

void LowEnergyPersistency::setNoBatteryServiceDevices(std::vector<std::string> list) {
  store(noBatteryCache(), noBatteryServiceKey, std::move(list));
}

void LowEnergyPersistency::addMonitoredDevice(const std::string& id) { add(monitoredCache(), monitoredKey, id); }

void LowEnergyPersistency::removeMonitoredDevice(const std::string& id) {
  auto list = load(monitoredKey);
  list.erase(std::remove(list.begin(), list.end(), id), list.end());
  store(monitoredCache(), monitoredKey, std::move(list));
}

void LowEnergyPersistency::setMonitoredDevices(std::vector<std::string> list) {
  store(monitoredCache(), monitoredKey, std::move(list));
}

bool LowEnergyPersistency::isMonitored(const std::optional<std::string>& id) {
  if (!id) return false;
  const auto& list = monitoredDevices();
  return std::find(list.begin(), list.end(), *id) != list.end();
}

void LowEnergyPersistency::resetCache() {
  for (Cache* cache : {&noBatteryCache(), &monitoredCache()}) {
    std::lock_guard lock(cache->mutex);
    cache->loaded = false;
    // A reference obtained earlier sees an empty list until the next read loads again.
    cache->list.clear();
  }
}

}  // namespace Bluvia
