#pragma once
// The network facts a monitor samples on every refresh: the interfaces with
// their flags and byte counters, the interface of the default IPv4 route, the
// addresses, the kind of each interface and the wireless radio facts.
// LinuxNetworkSource asks the kernel; tests script their own.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/net/AddressFamily.h"
#include "platform/kernel/net/InterfaceKind.h"
#include "platform/kernel/net/RouteNetlink.h"
#include "platform/kernel/net/Wireless.h"

namespace platform::kernel {

// One interface at one moment.
struct InterfaceSample {
  std::string name;
  int index = 0;
  unsigned flags = 0;                    // IFF_*
  std::optional<LinkCounters> counters;  // absent when the kernel keeps none

  // The interface is switched on (IFF_UP).
  bool isUp() const;
  // The machine's own loopback interface (IFF_LOOPBACK).
  bool isLoopback() const;
};

// One address of an interface, as text ("192.168.1.20", "fe80::1").
struct InterfaceAddress {
  std::string interface;
  int family = 0;  // ipv4Family or ipv6Family (AddressFamily.h)
  std::string address;
};

// The network at one moment.
struct NetworkSnapshot {
  // Every interface, in the kernel's order.
  std::vector<InterfaceSample> interfaces;
  // Every address, in the kernel's order.
  std::vector<InterfaceAddress> addresses;
  // The interface that carries the default IPv4 route.
  std::optional<std::string> defaultRouteInterface;

  const InterfaceSample* find(const std::string& name) const;
  // The first address of the interface in the family.
  std::optional<std::string> firstAddress(const std::string& name, int family) const;
};

class NetworkSource {
 public:
  virtual ~NetworkSource() = default;

  // The interfaces with their current counters, the addresses and the
  // default route; nullptr when the kernel could not be asked. The snapshot
  // stays valid until the next call.
  virtual const NetworkSnapshot* sample() = 0;
  // The kind of the interface of that name; Other for an unknown one.
  virtual InterfaceKind kind(const std::string& name) = 0;
  // The wireless interfaces with their radio facts; absent when the system
  // has no wireless support to ask.
  virtual std::optional<std::vector<WirelessDetails>> wirelessInterfaces() = 0;
};

// Asks the kernel of the calling thread's network namespace: the interface,
// address and route tables over routing netlink (kept in step by listening to
// the kernel's change events, so a sample only asks for the counters), the
// kinds from /sys/class/net below the root, radio facts from nl80211.
// Use it from one thread at a time.
class LinuxNetworkSource final : public NetworkSource {
 public:
  explicit LinuxNetworkSource(std::string root = "/");
  ~LinuxNetworkSource() override;

  const NetworkSnapshot* sample() override;
  InterfaceKind kind(const std::string& name) override;
  std::optional<std::vector<WirelessDetails>> wirelessInterfaces() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform::kernel
