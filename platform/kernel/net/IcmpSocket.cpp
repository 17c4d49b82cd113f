#include "platform/kernel/net/IcmpSocket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform::kernel {

IcmpSocket::IcmpSocket(int family) {
  if (family != AF_INET && family != AF_INET6) {
    error_ = EPROTONOSUPPORT;
    return;
  }
  int protocol = family == AF_INET ? int{IPPROTO_ICMP} : int{IPPROTO_ICMPV6};
  fd_ = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, protocol);
  error_ = fd_ < 0 ? errno : 0;
  if (fd_ < 0 && (error_ == EACCES || error_ == EPERM)) {
    // Ping sockets are not open to this user (net.ipv4.ping_group_range).
    fd_ = ::socket(family, SOCK_RAW | SOCK_CLOEXEC, protocol);
    raw_ = fd_ >= 0;
  }
  if (fd_ < 0) return;
  error_ = 0;
  buffer_.resize(65535);
  if (raw_) return;
  // The kernel gives every ping socket an echo identifier of its own (its
  // bound "port") and sends and receives with it; binding to port 0 makes it
  // choose one no other ping socket uses, so no reply goes astray.
  sockaddr_storage local{};
  socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  local.ss_family = static_cast<sa_family_t>(family);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), length) == 0 &&
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
    kernelIdentifier_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&local)->sin_port
                                                : reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
  }
}

IcmpSocket::~IcmpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

long IcmpSocket::send(std::span<const std::uint8_t> message, std::span<const std::uint8_t> address, int* failure) {
  if (fd_ < 0) {
    if (failure) *failure = EBADF;
    return -1;
  }
  ssize_t sent = ::sendto(fd_, message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(address.data()),
                          static_cast<socklen_t>(address.size()));
  if (sent < 0 && failure) *failure = errno;
  return sent;
}

std::optional<IcmpSocket::Datagram> IcmpSocket::receive() {
  sockaddr_storage sender{};
  socklen_t senderLength = sizeof sender;
  ssize_t n = ::recvfrom(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender),
                         &senderLength);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return std::nullopt;
  Datagram datagram;
  datagram.error = n < 0 ? (errno != 0 ? errno : EPIPE) : (n == 0 ? EPIPE : 0);
  if (n > 0) datagram.bytes.assign(buffer_.begin(), buffer_.begin() + n);
  return datagram;
}

}  // namespace platform::kernel
