/*
 * Classifies an interface from its sysfs folder. The uevent file must first confirm the index;
 * then hardware type, DEVTYPE and the presence of certain entries are tested in a fixed order, and
 * the first match wins. A file that is missing or does not parse simply matches nothing, which
 * leads towards Other.
 */
#include "platform/kernel/net/InterfaceKind.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <string>

namespace platform::kernel {

namespace {

constexpr int kHardwareLoopback = 772;  // ARPHRD_LOOPBACK
constexpr int kHardwareEther = 1;       // ARPHRD_ETHER
constexpr int kHardwarePpp = 512;       // ARPHRD_PPP
constexpr int kHardwareRawIp = 519;     // ARPHRD_RAWIP, cellular modems
// IP-in-IP, IPv6 tunnel, SIT, GRE, IPv6 GRE, and none (tun, WireGuard).
constexpr int kHardwareTunnels[] = {768, 769, 776, 778, 823, 65534};

// The name becomes one component of a path: a slash or ".." would lead to another folder, and a
// NUL would end the path early in access().
bool isPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// The whole text has to be a number: "772\n" gives 772, while "772x" and "" give nullopt.
std::optional<int> number(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The value of KEY=value in a uevent file.
std::string_view ueventValue(std::string_view uevent, std::string_view key) {
  size_t start = 0;
  while (start < uevent.size()) {
    size_t end = uevent.find('\n', start);
    if (end == std::string_view::npos) end = uevent.size();
    std::string_view line = uevent.substr(start, end - start);
    // Asking for '=' right after the key keeps a longer key with the same beginning from matching;
    // the size test keeps that index in range.
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
      return line.substr(key.size() + 1);
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

InterfaceKind describeInterface(const FileReader& sys, std::string_view name, int index) {
  if (!isPlainName(name)) return InterfaceKind::Other;
  std::string folder = "sys/class/net/" + std::string(name) + "/";
  auto uevent = sys.read(folder + "uevent", 64 * 1024);
  if (!uevent) return InterfaceKind::Other;
  if (auto ifindex = number(ueventValue(*uevent, "IFINDEX")); !ifindex || *ifindex != index) {
    return InterfaceKind::Other;
  }
  auto type = sys.readLine(folder + "type");
  // -1 equals none of the hardware constants, so only DEVTYPE and the entries can decide then.
  int hardware = type ? number(*type).value_or(-1) : -1;
  if (hardware == kHardwareLoopback) return InterfaceKind::Loopback;

  std::string_view devtype = ueventValue(*uevent, "DEVTYPE");
  auto exists = [&](const char* entry) { return ::access(sys.path(folder + entry).c_str(), F_OK) == 0; };
  // Tested before the Ethernet case because Wi-Fi interfaces report ARPHRD_ETHER too: type 1 with
  // a phy80211 entry has to give Wireless.
  if (devtype == "wlan" || exists("wireless") || exists("phy80211")) return InterfaceKind::Wireless;
  if (devtype == "bridge") return InterfaceKind::Bridge;
  if (devtype == "bond") return InterfaceKind::Bond;
  if (devtype == "vlan") return InterfaceKind::Vlan;
  if (devtype == "wwan" || hardware == kHardwareRawIp) return InterfaceKind::MobileBroadband;
  if (devtype == "wireguard" || exists("tun_flags") ||
      std::find(std::begin(kHardwareTunnels), std::end(kHardwareTunnels), hardware) != std::end(kHardwareTunnels)) {
    return InterfaceKind::Tunnel;
  }
  if (hardware == kHardwarePpp || devtype == "ppp") return InterfaceKind::PointToPoint;
  // A DEVTYPE not handled above ends in Other, even with Ethernet hardware.
  if (devtype.empty() && hardware == kHardwareEther) {
    return exists("device") ? InterfaceKind::Ethernet : InterfaceKind::Virtual;
  }
  return InterfaceKind::Other;
}

}  // namespace platform::kernel
