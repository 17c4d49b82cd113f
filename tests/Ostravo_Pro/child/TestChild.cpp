// A second process for the tests of the application core.
//   ostravo_test_child lock <file>
//     takes the single-instance lock; prints "acquired" and holds it until its
//     input ends, or prints "already-running <pid>" and exits with 3.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "Ostravo_Pro/Core/SingleInstance.h"

namespace {

int holdLock(const char* file) {
  auto instance = Ostravo::SingleInstance::acquire(file);
  if (instance.alreadyRunning()) {
    std::printf("already-running %d\n", instance.holder().value_or(0));
    std::fflush(stdout);
    return 3;
  }
  std::printf("%s\n", instance.result() == Ostravo::SingleInstance::Result::acquired ? "acquired" : "unavailable");
  std::fflush(stdout);
  char c;
  while (::read(0, &c, 1) > 0) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "lock" && argc == 3) return holdLock(argv[2]);
  std::fprintf(stderr, "usage: %s lock <file>\n", argv[0]);
  return 2;
}
