#pragma once
// Address families as the kernel numbers them (AF_UNSPEC, AF_INET,
// AF_INET6), for code that keeps addresses without the system's headers.

#include <cstdint>
#include <span>

namespace platform::kernel {

inline constexpr int unspecifiedFamily = 0;
inline constexpr int ipv4Family = 2;
inline constexpr int ipv6Family = 10;

// The family stored at the start of a socket address (the bytes resolveHost
// hands out); unspecifiedFamily for anything shorter than an IPv4 socket
// address.
int socketAddressFamily(std::span<const std::uint8_t> socketAddress);

}  // namespace platform::kernel
