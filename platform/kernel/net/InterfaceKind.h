#pragma once
// What kind of interface a network interface is, from /sys/class/net.

#include <string_view>

#include "platform/kernel/FileReader.h"

namespace platform::kernel {

enum class InterfaceKind {
  Other,  // anything not below (a USB gadget, InfiniBand, ...)
  Loopback,
  Ethernet,  // a wired interface backed by a device
  Wireless,
  Bridge,
  Bond,
  Vlan,
  Tunnel,           // tun/tap, WireGuard and IP tunnels: VPNs
  PointToPoint,     // PPP (dial-up, PPPoE, some modems)
  MobileBroadband,  // a cellular modem's data interface (DEVTYPE wwan, raw IP)
  Virtual,          // Ethernet without a device: veth, dummy, macvlan, ...
};

// Reads /sys/class/net/<name> below the reader's root. index is the
// interface index the caller knows the interface by: when the folder
// belongs to another interface of that name (another network namespace's
// sysfs) the answer is Other. Names that are not plain file names give Other.
InterfaceKind describeInterface(const FileReader& sys, std::string_view name, int index);

}  // namespace platform::kernel
