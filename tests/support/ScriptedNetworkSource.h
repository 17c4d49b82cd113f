/*
 * Answers the network source interface entirely from public fields that the test edits. sample()
 * returns a pointer to the one snapshot kept here, so edits made between two calls show up through
 * the same pointer. Interfaces are normally created with add(), after which the other helpers look
 * them up by name.
 */
#pragma once
// A network source whose interfaces, counters, addresses, default route,
// kinds and radio facts a test writes by hand. Link platform_kernel.

#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/kernel/net/NetworkSource.h"

namespace testing_support {

class ScriptedNetworkSource final : public platform::kernel::NetworkSource {
 public:
  using InterfaceKind = platform::kernel::InterfaceKind;

  platform::kernel::NetworkSnapshot snapshot;
  std::map<std::string, InterfaceKind> kinds;
  // Starts as a present but empty list, which callers can tell apart from an absent one.
  std::optional<std::vector<platform::kernel::WirelessDetails>> wireless =
      std::vector<platform::kernel::WirelessDetails>{};
  // sample() answers nullptr while set (the kernel could not be asked).
  bool failing = false;
  // Counts calls of sample(), including those that answer nullptr.
  int samples = 0;

  // An interface that is up, with counters at 0 and the next free index.
  platform::kernel::InterfaceSample& add(const std::string& name, InterfaceKind kind = InterfaceKind::Ethernet,
                                         unsigned flags = IFF_UP | IFF_RUNNING) {
    kinds[name] = kind;
    snapshot.interfaces.push_back({name, nextIndex_++, flags, platform::kernel::LinkCounters{}});
    // Use the reference at once: a later add() or remove() may move or erase the element.
    return snapshot.interfaces.back();
  }
  platform::kernel::InterfaceSample& at(const std::string& name) {
    for (auto& sample : snapshot.interfaces) {
      if (sample.name == name) return sample;
    }
    throw std::out_of_range(name);
  }
  // Adds to the interface's counters.
  void transfer(const std::string& name, std::uint64_t received, std::uint64_t sent) {
    // The counters are dereferenced unchecked, so they must be present, as add() leaves them.
    auto& counters = *at(name).counters;
    counters.receivedBytes += received;
    counters.sentBytes += sent;
  }
  void setUp(const std::string& name, bool up) {
    auto& flags = at(name).flags;
    // Only IFF_UP changes. On Linux up and running is 0x41; taking it down leaves 0x40, so
    // IFF_RUNNING stays set.
    flags = up ? (flags | IFF_UP) : (flags & ~unsigned{IFF_UP});
  }
  // Clears the interface, its addresses and a default route through it, but not its entry in
  // kinds, so kind() still answers for the name.
  void remove(const std::string& name) {
    std::erase_if(snapshot.interfaces, [&](const auto& sample) { return sample.name == name; });
    std::erase_if(snapshot.addresses, [&](const auto& record) { return record.interface == name; });
    if (snapshot.defaultRouteInterface == name) snapshot.defaultRouteInterface.reset();
  }
  void addAddress(const std::string& name, int family, const std::string& address) {
    snapshot.addresses.push_back({name, family, address});
  }
  void route(std::optional<std::string> name) { snapshot.defaultRouteInterface = std::move(name); }

  const platform::kernel::NetworkSnapshot* sample() override {
    ++samples;
    return failing ? nullptr : &snapshot;
  }
  InterfaceKind kind(const std::string& name) override {
    auto found = kinds.find(name);
    // An unknown name is no error here, unlike in at(), which throws.
    return found == kinds.end() ? InterfaceKind::Other : found->second;
  }
  std::optional<std::vector<platform::kernel::WirelessDetails>> wirelessInterfaces() override { return wireless; }

 private:
  // The first add() gets 2 and the next 3. Numbers are not reused, so an interface removed and
  // added again has a new index.
  int nextIndex_ = 2;
};

}  // namespace testing_support
