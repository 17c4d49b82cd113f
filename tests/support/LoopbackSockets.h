/*
 * Opens sockets through one helper that stores each descriptor in fds_ before anything else can
 * fail, so a bind or connect that throws later leaks nothing. Listeners are also noted in a second
 * list, which connectTcp() searches by port to accept the other end of its own connection. Callers
 * get port numbers rather than descriptors, and the sockets stay open until abortAll() or
 * destruction.
 */
#pragma once
// Real sockets on the loopback interfaces for the connection tests and the
// benchmark: listeners, connected pairs and UDP sockets, closed on destruction.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

class LoopbackSockets {
 public:
  LoopbackSockets() = default;
  LoopbackSockets(const LoopbackSockets&) = delete;
  LoopbackSockets& operator=(const LoopbackSockets&) = delete;
  ~LoopbackSockets() {
    for (int fd : fds_) ::close(fd);
  }

  // A TCP listener on 127.0.0.1 (or ::1) with a kernel-chosen port; returns the port.
  std::uint16_t listenTcp(bool ipv6 = false, int backlog = 16) {
    int fd = open(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Port 0 asks the kernel for a free one; localPort() then reads which it was.
    bindLoopback(fd, ipv6, 0);
    if (::listen(fd, backlog) != 0) throw std::runtime_error("listen failed");
    listeners_.push_back(fd);
    return localPort(fd);
  }

  // Connects to a listener of this object on the given port and accepts the
  // connection; returns the client's local port.
  std::uint16_t connectTcp(std::uint16_t port, bool ipv6 = false) {
    int client = open(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM);
    sockaddr_storage address = loopback(ipv6, port);
    // The kernel completes the handshake from the listener's backlog before accept4() is called,
    // which is why one thread can play both ends with blocking sockets.
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), size(ipv6)) != 0)
      throw std::runtime_error("connect failed");
    for (int listener : listeners_) {
      if (localPort(listener) == port) {
        int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted < 0) throw std::runtime_error("accept failed");
        // Keeping the accepted end open keeps the connection established; closing it here would
        // start its teardown.
        fds_.push_back(accepted);
        break;
      }
    }
    return localPort(client);
  }

  // A UDP socket bound to loopback; connected to remotePort when given.
  std::uint16_t udp(bool ipv6 = false, std::uint16_t remotePort = 0) {
    int fd = open(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM);
    bindLoopback(fd, ipv6, 0);
    if (remotePort != 0) {
      sockaddr_storage address = loopback(ipv6, remotePort);
      // Connecting a UDP socket sends nothing. It fixes the peer address, so the remote port need
      // not have a socket yet.
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), size(ipv6)) != 0)
        throw std::runtime_error("udp connect failed");
    }
    return localPort(fd);
  }

  // Closes every socket at once, without lingering in TIME_WAIT.
  void abortAll() {
    // Lingering switched on with a time of 0 makes close() reset a TCP connection and discard
    // unsent data instead of going through the normal shutdown.
    linger hard{1, 0};
    for (int fd : fds_) {
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      ::close(fd);
    }
    // Both lists must be emptied, or the destructor would close the same numbers again, which by
    // then may belong to other open files.
    fds_.clear();
    listeners_.clear();
  }

  static bool ipv6LoopbackAvailable() {
    int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_storage address = loopback(true, 0);
    // Binding is the real test, since an IPv6 socket can often be created even where ::1 is not
    // configured.
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), size(true)) == 0;
    ::close(fd);
    return ok;
  }

 private:
  int open(int family, int type) {
    int fd = ::socket(family, type | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed: " + std::string(std::strerror(errno)));
    fds_.push_back(fd);
    return fd;
  }
  // The length must match the address family, not the larger sockaddr_storage that carries the
  // address.
  static socklen_t size(bool ipv6) { return ipv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in); }
  // Returns storage big enough for either family. The port is taken in host byte order and
  // converted here, as localPort() converts it back.
  static sockaddr_storage loopback(bool ipv6, std::uint16_t port) {
    sockaddr_storage storage{};
    if (ipv6) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
      a->sin6_family = AF_INET6;
      a->sin6_addr = in6addr_loopback;
      a->sin6_port = htons(port);
    } else {
      auto* a = reinterpret_cast<sockaddr_in*>(&storage);
      a->sin_family = AF_INET;
      a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a->sin_port = htons(port);
    }
    return storage;
  }
  static void bindLoopback(int fd, bool ipv6, std::uint16_t port) {
    sockaddr_storage address = loopback(ipv6, port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size(ipv6)) != 0)
      throw std::runtime_error("bind failed: " + std::string(std::strerror(errno)));
  }
  // Works for bound sockets and for a TCP client after connect(), which is when the kernel assigns
  // the client's port.
  static std::uint16_t localPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                               : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  }

  std::vector<int> fds_;
  // A subset of fds_ that owns nothing; the descriptors are closed through fds_ alone.
  std::vector<int> listeners_;
};

}  // namespace testing_support
