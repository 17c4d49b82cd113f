// A program that moves a known number of TCP bytes when told to: connects to
// 127.0.0.1:<port> and prints "connected"; then, for every line on its
// standard input, sends <send> bytes, receives <receive> bytes and prints
// "moved"; it keeps the connection open until its standard input ends.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/TrafficMoving.h"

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
  int fd = testing_support::connectToLoopback(port);
  if (fd < 0) return 3;
  say("connected");
  for (;;) {
    char c = 0;
    ssize_t got = 0;
    while ((got = ::read(0, &c, 1)) == 1 && c != '\n') {
    }
    if (got != 1) break;
    if (int failed = testing_support::moveBytes(fd, send, receive)) return failed;
    say("moved");
  }
  ::close(fd);
  return 0;
}
