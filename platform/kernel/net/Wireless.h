#pragma once
// Radio facts of wireless interfaces from nl80211 (through libnl): the
// network's name, signal, noise, transmit rate and security kind.

#include <linux/netlink.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace platform::kernel {

// The security of a wireless network; None (0) is an open network, Unknown
// a network whose kind could not be told (or no network).
enum class WifiSecurity {
  None = 0,
  WEP,
  WPAPersonal,
  WPAPersonalMixed,  // WPA and WPA2 personal
  WPA2Personal,
  WPA3Personal,
  WPA3Transition,  // WPA2 and WPA3 personal
  WPAEnterprise,
  WPAEnterpriseMixed,
  WPA2Enterprise,
  WPA3Enterprise,
  OWE,  // enhanced open
  Unknown,
};

struct WirelessDetails {
  std::string name;
  int index = 0;
  int noise = 0;                    // dBm of the channel in use; 0 when unknown
  double transmitRate = 0;          // Mbit/s; 0 when not connected
  int rssi = 0;                     // dBm of the access point's signal; 0 when not connected
  std::optional<std::string> ssid;  // absent when not connected or not UTF-8
  WifiSecurity security = WifiSecurity::Unknown;
};

// The security kind a network announces in its beacon: the capability field
// and the information elements (RSN and WPA elements, privacy bit).
WifiSecurity securityFromBeacon(std::uint16_t capability, std::span<const std::uint8_t> elements);

// Parsers of single nl80211 answers (generic netlink messages).
// The network name of an NL80211_CMD_GET_INTERFACE answer: absent without
// one; `connected` tells whether the interface has a network at all (a name
// that is not UTF-8 is connected without text).
std::optional<std::string> parseInterfaceSsid(const nlmsghdr& message, bool* connected = nullptr);
struct StationFacts {
  std::optional<int> signal;
  std::optional<double> transmitRate;
};
StationFacts parseStation(const nlmsghdr& message);
// The noise of the channel in use from one survey entry; absent for other channels.
std::optional<int> parseSurveyNoise(const nlmsghdr& message);
// The security of the network one scan entry describes, when it is the one the
// interface is associated with; absent for every other entry.
std::optional<WifiSecurity> parseAssociatedSecurity(const nlmsghdr& message);

// A generic netlink connection to nl80211 in the calling thread's network
// namespace. Not thread-safe: one thread at a time.
class Nl80211Client {
 public:
  Nl80211Client();
  ~Nl80211Client();
  Nl80211Client(const Nl80211Client&) = delete;
  Nl80211Client& operator=(const Nl80211Client&) = delete;

  // False when the system has no nl80211 (no wireless support).
  bool isAvailable() const;
  // The radio facts of the interface; absent when nl80211 does not know it.
  std::optional<WirelessDetails> details(int index, const std::string& name);

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace platform::kernel
