/*
 * Turns the two protocol enums into fixed texts and back; reading is exact and case-sensitive, so
 * "udp" gives no value.
 */
#include "Sondex/Connections/NetworkConnection.h"

namespace Sondex {

// Anything but udp comes out as "TCP", so a new case needs its own branch.
std::string rawValue(NetworkProtocol protocol) { return protocol == NetworkProtocol::udp ? "UDP" : "TCP"; }

std::optional<NetworkProtocol> networkProtocolFromRawValue(std::string_view text) {
  if (text == "UDP") return NetworkProtocol::udp;
  if (text == "TCP") return NetworkProtocol::tcp;
  return std::nullopt;
}

std::string rawValue(InternetProtocol protocol) { return protocol == InternetProtocol::ipv4 ? "ipv4" : "ipv6"; }

std::optional<InternetProtocol> internetProtocolFromRawValue(std::string_view text) {
  if (text == "ipv4") return InternetProtocol::ipv4;
  if (text == "ipv6") return InternetProtocol::ipv6;
  return std::nullopt;
}

}  // namespace Sondex
