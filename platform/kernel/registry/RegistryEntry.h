#pragma once
// The kernel's device registry: a sysfs device folder or a device-tree node
// is an entry, and the files in it (its attributes) are its properties.
//
// Properties are byte strings; how to read a number from one depends on
// where the entry came from (see Kind):
// - sysfs: text attributes ("1500\n"), read without the kernel's one
//   trailing newline;
// - deviceTree: raw property bytes; numbers are big-endian 32-bit cells and
//   strings end with a zero byte (several strings: each ends with one);
// - memory: properties set by the code that made the entry (the processor
//   registry puts numbers there in the machine's byte order, little-endian).

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform::kernel {

struct RegistryEntry {
  enum class Kind { memory, sysfs, deviceTree };

  Kind kind = Kind::memory;
  // The entry's folder (absolute, below the registry's root); empty for
  // entries made in memory.
  std::string folder;
  // Properties set in memory; they come before the folder's files.
  std::map<std::string, std::string, std::less<>> properties;

  // The property's bytes: one set in memory, else the folder's file of that
  // name (at most 64 KiB). Absent when neither exists, when the file cannot
  // be read, and for names that are not a plain file name ("", ".", "..",
  // anything with "/").
  std::optional<std::string> property(std::string_view name) const;
};

class Registry {
 public:
  explicit Registry(std::string root = "/");

  // The entry of a folder below the root: a sysfs device folder
  // ("sys/class/dmi/id", "sys/devices/system/cpu/cpu0") or a device-tree node
  // ("sys/firmware/devicetree/base/cpus", "proc/device-tree"). Symbolic links
  // are followed; the kind comes from where the folder really is. Absent when
  // the folder does not exist or lies outside sys/ and the device tree.
  std::optional<RegistryEntry> entry(std::string_view path) const;
  // A node of the device tree by its path in the tree ("/" or "" for the
  // root node, "/cpus/cpu@0"); absent on machines without a device tree.
  std::optional<RegistryEntry> deviceTreeNode(std::string_view nodePath = "/") const;

 private:
  std::string root_;
};

}  // namespace platform::kernel
