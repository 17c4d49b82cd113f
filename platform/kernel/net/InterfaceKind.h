#pragma once
// What kind of interface a network interface is, from /sys/class/net.

#include <string_view>

#include "platform/kernel/FileReader.h"

namespace platform::kernel {

enum class InterfaceKind {
  Other,  // virtual interfaces (veth, tun, dummy, ...) and anything unknown
  Loopback,
  Ethernet,  // a wired interface backed by a device
  Wireless,
  Bridge,
  Bond,
  Vlan,
};

// Reads /sys/class/net/<name> below the reader's root. index is the
// interface index the caller knows the interface by: when the folder
// belongs to another interface of that name (another network namespace's
// sysfs) the answer is Other. Names that are not plain file names give Other.
InterfaceKind describeInterface(const FileReader& sys, std::string_view name, int index);

}  // namespace platform::kernel
