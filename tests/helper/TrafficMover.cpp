// A program that moves a known number of TCP bytes: connects to
// 127.0.0.1:<port>, sends <send> bytes, receives <receive> bytes, prints
// "moved" and keeps the connection open until its standard input ends.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  int port = std::atoi(argv[1]);
  std::size_t send = std::strtoull(argv[2], nullptr, 10);
  std::size_t receive = std::strtoull(argv[3], nullptr, 10);
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 3;
  std::string chunk(65536, 'm');
  while (send > 0) {
    ssize_t n = ::write(fd, chunk.data(), send < chunk.size() ? send : chunk.size());
    if (n <= 0) return 4;
    send -= static_cast<std::size_t>(n);
  }
  while (receive > 0) {
    ssize_t n = ::read(fd, chunk.data(), receive < chunk.size() ? receive : chunk.size());
    if (n <= 0) return 5;
    receive -= static_cast<std::size_t>(n);
  }
  std::puts("moved");
  std::fflush(stdout);
  char c;
  while (::read(0, &c, 1) > 0) {
  }
  ::close(fd);
  return 0;
}
