#pragma once
// Names and addresses: the system's resolver (host names to addresses and
// back, service names of ports) and the text forms of addresses. Lookups
// ask the name service, which may take seconds to answer: call them on a
// worker thread, never on the main thread. Names that come back are made
// valid UTF-8.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/net/AddressFamily.h"

namespace platform::kernel {

// The resolver's error for "see errno" (EAI_SYSTEM).
extern const int resolverSystemError;

struct HostAddresses {
  // 0, or the resolver's error (a getaddrinfo code).
  int error = 0;
  // The socket addresses, in the resolver's order, one per address.
  std::vector<std::vector<std::uint8_t>> addresses;
};
// Every address of the host name, IPv4 and IPv6. Blocks.
HostAddresses resolveHost(const std::string& hostName);
// The resolver's text for one of its errors.
std::string resolverErrorText(int error);

// The host name of an IPv4 address (network byte order), as text to show
// (toDisplayableText); absent when the name service has none. Blocks.
std::optional<std::string> hostNameOf(const std::array<std::uint8_t, 4>& address);
// The service name of a TCP or UDP port from the local services database
// ("https", "domain"); absent when it has none.
std::optional<std::string> serviceNameOf(std::uint16_t port, bool udp);

// The numeric text of an IPv4 address (network byte order): "192.0.2.1".
std::string ipv4Text(const std::array<std::uint8_t, 4>& address);
// True when the text is an IPv4 or IPv6 address in numeric form, as a
// whole (no blanks, no port, no brackets).
bool isNumericAddress(const std::string& text);

}  // namespace platform::kernel
