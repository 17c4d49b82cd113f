/*
 * Reads the family from raw socket address bytes, and checks while compiling that the header's
 * constants equal the system's.
 */
#include "platform/kernel/net/AddressFamily.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace platform::kernel {

static_assert(unspecifiedFamily == AF_UNSPEC && ipv4Family == AF_INET && ipv6Family == AF_INET6);

int socketAddressFamily(std::span<const std::uint8_t> socketAddress) {
  if (socketAddress.size() < sizeof(sockaddr_in)) return unspecifiedFamily;
  sa_family_t family;
  // Copied, not cast: the bytes need not be aligned for sa_family_t.
  std::memcpy(&family, socketAddress.data(), sizeof family);
  return family;
}

}  // namespace platform::kernel
