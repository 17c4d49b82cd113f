#pragma once
// What the test programs that move a known number of TCP bytes share: a
// connection to a port on 127.0.0.1 and the moving of the bytes over it,
// and the other end: a listening socket and the answer to one turn.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace testing_support {

// A socket connected to 127.0.0.1:port, or -1.
inline int connectToLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends send bytes, then reads receive bytes: 0, or 4 when sending failed
// and 5 when reading did (the programs' exit codes).
inline int moveBytes(int fd, std::size_t send, std::size_t receive) {
  static std::string chunk(65536, 'm');
  for (std::size_t left = send; left > 0;) {
    ssize_t n = ::write(fd, chunk.data(), left < chunk.size() ? left : chunk.size());
    if (n <= 0) return 4;
    left -= static_cast<std::size_t>(n);
  }
  for (std::size_t left = receive; left > 0;) {
    ssize_t n = ::read(fd, chunk.data(), left < chunk.size() ? left : chunk.size());
    if (n <= 0) return 5;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// A socket listening on 127.0.0.1 at a port the kernel chose (set in
// `port`), or -1.
inline int listenOnLoopback(std::uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

// The other end of moveBytes: reads the `sent` bytes, then writes the
// `received` ones; false when either fails.
inline bool answerMove(int fd, std::size_t sent, std::size_t received) {
  static std::string chunk(65536, 'r');
  for (std::size_t left = sent; left > 0;) {
    ssize_t n = ::read(fd, chunk.data(), left < chunk.size() ? left : chunk.size());
    if (n <= 0) return false;
    left -= static_cast<std::size_t>(n);
  }
  for (std::size_t left = received; left > 0;) {
    ssize_t n = ::write(fd, chunk.data(), left < chunk.size() ? left : chunk.size());
    if (n <= 0) return false;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace testing_support
