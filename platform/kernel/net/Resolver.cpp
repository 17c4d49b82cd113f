/*
 * Wraps the C library's address and name lookups in functions that return owned C++ values. A
 * failed getnameinfo comes back as absent, while resolveHost hands out the error code itself,
 * which resolverErrorText turns into words. Lookups by address or port first build a socket
 * address with socketAddress.
 */
#include "platform/kernel/net/Resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "platform/core/Utf8.h"

namespace platform::kernel {

const int resolverSystemError = EAI_SYSTEM;

namespace {

// The address is copied unchanged because its bytes are already in network order. Only the port is
// converted: 443 is stored as the bytes 01 BB.
sockaddr_in socketAddress(const std::array<std::uint8_t, 4>& address, std::uint16_t port) {
  sockaddr_in out{};
  out.sin_family = AF_INET;
  out.sin_port = htons(port);
  std::memcpy(&out.sin_addr, address.data(), 4);
  return out;
}

}  // namespace

HostAddresses resolveHost(const std::string& hostName) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;  // one entry per address
  addrinfo* list = nullptr;
  HostAddresses out;
  out.error = ::getaddrinfo(hostName.c_str(), nullptr, &hints, &list);
  // On an error the list is not walked, so addresses stays empty.
  for (addrinfo* entry = out.error == 0 ? list : nullptr; entry; entry = entry->ai_next) {
    auto* bytes = reinterpret_cast<const std::uint8_t*>(entry->ai_addr);
    out.addresses.emplace_back(bytes, bytes + entry->ai_addrlen);
  }
  if (list) ::freeaddrinfo(list);
  return out;
}

std::string resolverErrorText(int error) { return ::gai_strerror(error); }

std::optional<std::string> hostNameOf(const std::array<std::uint8_t, 4>& address) {
  sockaddr_in socket = socketAddress(address, 0);
  char host[NI_MAXHOST] = {};
  // NI_NAMEREQD makes a missing name an error; without it the numeric address would come back as
  // if it were a name.
  if (::getnameinfo(reinterpret_cast<sockaddr*>(&socket), sizeof socket, host, sizeof host, nullptr, 0, NI_NAMEREQD) !=
      0) {
    return std::nullopt;
  }
  std::string name = toDisplayableText(host);
  if (name.empty()) return std::nullopt;
  return name;
}

std::optional<std::string> serviceNameOf(std::uint16_t port, bool udp) {
  sockaddr_in socket = socketAddress({0, 0, 0, 0}, port);
  char service[NI_MAXSERV] = {};
  int flags = NI_NUMERICHOST | (udp ? NI_DGRAM : 0);
  if (::getnameinfo(reinterpret_cast<sockaddr*>(&socket), sizeof socket, nullptr, 0, service, sizeof service, flags) !=
      0) {
    return std::nullopt;
  }
  return toValidUtf8(service);
}

std::string ipv4Text(const std::array<std::uint8_t, 4>& address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, address.data(), text, sizeof text);
  return text;
}

bool isNumericAddress(const std::string& text) {
  in_addr v4{};
  in6_addr v6{};
  // inet_pton gives 1 only for a complete address, so "10.1" and "fe80::1%eth0" are both refused.
  return ::inet_pton(AF_INET, text.c_str(), &v4) == 1 || ::inet_pton(AF_INET6, text.c_str(), &v6) == 1;
}

}  // namespace platform::kernel
