// A program that moves a known number of TCP bytes: connects to
// 127.0.0.1:<port>, sends <send> bytes, receives <receive> bytes, prints
// "moved" and keeps the connection open until its standard input ends.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/TrafficMoving.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  int port = std::atoi(argv[1]);
  std::size_t send = std::strtoull(argv[2], nullptr, 10);
  std::size_t receive = std::strtoull(argv[3], nullptr, 10);
  int fd = testing_support::connectToLoopback(port);
  if (fd < 0) return 3;
  if (int failed = testing_support::moveBytes(fd, send, receive)) return failed;
  std::puts("moved");
  std::fflush(stdout);
  char c;
  while (::read(0, &c, 1) > 0) {
  }
  ::close(fd);
  return 0;
}
