#pragma once
// The network facts a monitor samples on every refresh: the interfaces with
// their flags and byte counters, the interface of the default IPv4 route, the
// addresses, the kind of each interface and the wireless radio facts.
// LinuxNetworkSource asks the kernel; tests script their own.

#include <memory>
#include <optional>
#include <string>
#include <vector>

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
};

class NetworkSource {
 public:
  virtual ~NetworkSource() = default;

  // Every interface, in the kernel's order; absent when the kernel could not
  // be asked.
  virtual std::optional<std::vector<InterfaceSample>> interfaces() = 0;
  // The name of the interface that carries the default IPv4 route.
  virtual std::optional<std::string> defaultRouteInterface() = 0;
  // The addresses of the interface in the family (AF_INET or AF_INET6), in
  // the kernel's order; empty for an unknown interface.
  virtual std::vector<std::string> addresses(const std::string& name, int family) = 0;
  // The kind of the interface of that name; Other for an unknown one.
  virtual InterfaceKind kind(const std::string& name) = 0;
  // The wireless interfaces with their radio facts; absent when the system
  // has no wireless support to ask.
  virtual std::optional<std::vector<WirelessDetails>> wirelessInterfaces() = 0;
};

// Asks the kernel of the calling thread's network namespace: the interface,
// address and route tables over routing netlink (kept in step by listening to
// the kernel's change events, so a refresh only asks for the counters), the
// kinds from /sys/class/net below the root, radio facts from nl80211.
// Use it from one thread at a time.
class LinuxNetworkSource final : public NetworkSource {
 public:
  explicit LinuxNetworkSource(std::string root = "/");
  ~LinuxNetworkSource() override;

  std::optional<std::vector<InterfaceSample>> interfaces() override;
  std::optional<std::string> defaultRouteInterface() override;
  std::vector<std::string> addresses(const std::string& name, int family) override;
  InterfaceKind kind(const std::string& name) override;
  std::optional<std::vector<WirelessDetails>> wirelessInterfaces() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform::kernel
