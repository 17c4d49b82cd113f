#pragma once
// Runs a program to its end and collects what it writes to standard output.
// The program is started directly from an argument vector (posix_spawn; no
// shell in between; platform/core/Spawn.h), with the environment given,
// every signal at its default disposition and no descriptor passed on but
// the standard ones. Standard error is read and thrown away as it comes,
// so a program that writes much there cannot stall; standard input is the
// caller's.

#include <string>
#include <vector>

namespace platform::kernel {

struct ProgramResult {
  // False when the program could not be started; then nothing else is set.
  bool started = false;
  // Everything written to standard output.
  std::string output;
  // True when the program exited; false when a signal ended it.
  bool exited = false;
  // The exit status, or the number of the signal that ended it.
  int status = 0;
};

// Blocks until standard output is closed and the program has ended; there
// is no time limit. `program` is a path (not looked up in PATH); arguments
// start with what the program sees as its name; environment entries are
// "NAME=value".
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment);

// The process's environment as "NAME=value" entries.
std::vector<std::string> currentEnvironment();

// True when the C library can load the locale of that name ("C.UTF-8",
// "en_US.UTF-8") on this machine.
bool localeExists(const std::string& name);

}  // namespace platform::kernel
