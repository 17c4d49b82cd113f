#pragma once
// A hash map on a ThreadedObject. Reads are synchronous; a keyed write
// returns before it is applied, yet every later read sees it. Walks go over a
// snapshot taken in one read, so a walk is never torn by another thread's
// writes.

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Baselith/DataProvider/ThreadedObject.h"

namespace Baselith {

template <class K, class V, class Hash = std::hash<K>>
class BLDictionary : public ThreadedObject<std::unordered_map<K, V, Hash>> {
 public:
  using Map = std::unordered_map<K, V, Hash>;
  using Base = ThreadedObject<Map>;

  BLDictionary() : Base(Map{}, ThreadingType::concurrent) {}
  explicit BLDictionary(Map map, ThreadingType threadingType = ThreadingType::concurrent)
      : Base(std::move(map), threadingType) {}

  // The value stored under the key, or absent.
  std::optional<V> get(const K& key) const {
    return this->read([&](const Map& map) -> std::optional<V> {
      auto it = map.find(key);
      if (it == map.end()) return std::nullopt;
      return it->second;
    });
  }

  // Stores the value under the key, or removes the key when it is absent;
  // returns before the change is made.
  void set(K key, std::optional<V> value) {
    this->writeAsync([key = std::move(key), value = std::move(value)](Map& map) mutable {
      if (value) {
        map.insert_or_assign(std::move(key), std::move(*value));
      } else {
        map.erase(key);
      }
    });
  }

  // Reads the value, lets `change` alter it (an optional V&), and writes the
  // result back as `set` does, also when `change` throws. Two changes of one
  // key from two threads at once may lose one of them.
  template <class F>
  void modify(const K& key, F&& change) {
    std::optional<V> value = get(key);
    try {
      std::forward<F>(change)(value);
    } catch (...) {
      set(key, std::move(value));
      throw;
    }
    set(key, std::move(value));
  }

  // Removes every entry, including writes still pending; the map is empty
  // when it returns.
  void removeAll() {
    this->write([](Map& map) { Map().swap(map); });
  }

  std::vector<V> values() const {
    return this->read([](const Map& map) {
      std::vector<V> out;
      out.reserve(map.size());
      for (const auto& entry : map) out.push_back(entry.second);
      return out;
    });
  }

  // The (key, value) pairs in the map's own order, as one snapshot.
  std::vector<std::pair<K, V>> entries() const {
    return this->read([](const Map& map) { return std::vector<std::pair<K, V>>(map.begin(), map.end()); });
  }

  bool contains(const K& key) const {
    return this->read([&](const Map& map) { return map.find(key) != map.end(); });
  }
  std::size_t count() const {
    return this->read([](const Map& map) { return map.size(); });
  }
  bool isEmpty() const { return count() == 0; }
};

}  // namespace Baselith
