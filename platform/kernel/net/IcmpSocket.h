#pragma once
// A socket for ICMP echo messages to one address family, IPv4 or IPv6.
//
// It is a Linux ping socket (SOCK_DGRAM with IPPROTO_ICMP or IPPROTO_ICMPV6)
// where net.ipv4.ping_group_range admits the user, and a raw ICMP socket
// (root or CAP_NET_RAW) where ping sockets are refused. On a ping socket the
// kernel strips the IPv4 header from replies, fills the checksum and puts
// an echo identifier of its own choosing (unique among ping sockets) into
// every request: kernelIdentifier(). A raw socket delivers whole IPv4
// packets and sends messages as they are.
//
// The descriptor becomes readable when a datagram waits; wait on it with a
// DescriptorWatch and take the datagram with receive(), which never blocks.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::kernel {

class IcmpSocket {
 public:
  // Opens a socket of the family (ipv4Family or ipv6Family, Resolver.h).
  // Check isOpen(); error() is the errno value of the ping socket's refusal
  // when neither kind could be opened.
  explicit IcmpSocket(int family);
  ~IcmpSocket();
  IcmpSocket(const IcmpSocket&) = delete;
  IcmpSocket& operator=(const IcmpSocket&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int error() const { return error_; }
  int fd() const { return fd_; }
  // True for a raw socket (ping sockets were refused).
  bool isRaw() const { return raw_; }
  // The echo identifier the kernel gave this ping socket; absent for a raw
  // socket, or when the kernel did not tell.
  std::optional<std::uint16_t> kernelIdentifier() const { return kernelIdentifier_; }

  // Sends one message to the socket address (bytes as resolveHost gives
  // them). The bytes sent, or -1 with the errno value in *failure.
  long send(std::span<const std::uint8_t> message, std::span<const std::uint8_t> address, int* failure);

  struct Datagram {
    // 0, or the errno value of a failed read (EPIPE for an empty datagram:
    // the socket can no longer be read).
    int error = 0;
    std::vector<std::uint8_t> bytes;
  };
  // The datagram that waits, without blocking; absent when none waits.
  std::optional<Datagram> receive();

 private:
  int fd_ = -1;
  int error_ = 0;
  bool raw_ = false;
  std::optional<std::uint16_t> kernelIdentifier_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace platform::kernel
