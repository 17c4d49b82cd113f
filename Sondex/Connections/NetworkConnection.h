#pragma once
// One row of the list of open connections.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Sondex {

enum class NetworkProtocol { udp, tcp };
enum class InternetProtocol { ipv4, ipv6 };

// "UDP", "TCP"; and back (any other text gives no value).
std::string rawValue(NetworkProtocol protocol);
std::optional<NetworkProtocol> networkProtocolFromRawValue(std::string_view text);
// "ipv4", "ipv6"; and back.
std::string rawValue(InternetProtocol protocol);
std::optional<InternetProtocol> internetProtocolFromRawValue(std::string_view text);

class NetworkConnection {
 public:
  NetworkConnection() = default;

  std::optional<std::uint16_t> localPort;
  std::optional<std::uint16_t> foreignPort;
  std::optional<std::string> localProtocol;
  std::optional<std::string> foreignProtocol;
  std::optional<NetworkProtocol> networkProtocol;
  std::optional<InternetProtocol> internetProtocol;
  // The service name of the foreign port.
  std::optional<std::string> communicationProtocol;
  std::optional<std::string> local;
  // The foreign host: its numeric address or its name.
  std::optional<std::string> foreign;

  // True when localPort, communicationProtocol and foreignProtocol are all absent.
  bool isEmpty() const { return !localPort && !communicationProtocol && !foreignProtocol; }
};

}  // namespace Sondex
