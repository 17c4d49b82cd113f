// A program that moves a known number of TCP bytes when told to: connects to
// 127.0.0.1:<port> and prints "connected"; then, for every line on its
// standard input, sends <send> bytes, receives <receive> bytes and prints
// "moved"; it keeps the connection open until its standard input ends.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void say(const char* line) {
  std::puts(line);
  std::fflush(stdout);
}

}  // namespace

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
  say("connected");
  std::string chunk(65536, 'm');
  for (;;) {
    char c = 0;
    ssize_t got = 0;
    while ((got = ::read(0, &c, 1)) == 1 && c != '\n') {
    }
    if (got != 1) break;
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
    say("moved");
  }
  ::close(fd);
  return 0;
}
