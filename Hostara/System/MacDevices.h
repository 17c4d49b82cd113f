#pragma once
// The Mac model catalogue: the description of a Mac model identifier (the
// "MacBookPro11,1" that Macs name as their DMI product name), from the
// table "mac-devices.json" of Hostara's resources, a JSON array of objects
// with the texts "model" and "description" (other members are ignored).
//
// The whole table is decoded on each load; one row without both texts
// makes the table unreadable, so it loads as empty. Lookups keep the records
// they found (never the misses: an identifier the table lacks loads the
// table again on every lookup). The cache is thread-safe.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Image.h"

namespace Hostara {

struct MacDevice {
  std::string model;
  std::string description;

  friend bool operator==(const MacDevice&, const MacDevice&) = default;
  // {"model": ..., "description": ...} in this order; decoding needs both texts.
  std::string encode() const;
  static std::optional<MacDevice> decode(std::string_view json);
};

// A catalogue over any source of the table's bytes (tests give their own).
class MacDeviceCatalogue {
 public:
  using Source = std::function<std::optional<std::string>()>;
  explicit MacDeviceCatalogue(Source source);

  // The record of the first row whose model equals the identifier exactly.
  std::optional<MacDevice> device(std::string_view model);
  // Every row, read anew; empty when the table cannot be read or decoded.
  std::vector<MacDevice> all() const;
  // How often the table was read (tests and benchmarks).
  int loads() const { return loads_.load(); }

  static std::vector<MacDevice> decodeTable(std::string_view json);

 private:
  Source source_;
  mutable std::atomic<int> loads_{0};
  std::mutex mutex_;
  std::map<std::string, MacDevice, std::less<>> cache_;
};

class MacDevices {
 public:
  static std::optional<MacDevice> device(std::string_view model);
  static std::vector<MacDevice> all();
  // The desktop icon theme's picture for the model: a laptop for
  // "MacBook...", a desktop computer for the other Macs, the mobile kinds for
  // their identifiers, a generic device otherwise (DeviceIcons); never null.
  static platform::ImageRef icon(std::string_view model);
  // The catalogue over Hostara's resource; one per process.
  static MacDeviceCatalogue& catalogue();
};

}  // namespace Hostara
