#pragma once
// Starting a program directly (posix_spawn; no shell, no search of PATH):
// what the places that run other programs share.

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// A pipe whose two ends close on exec, so that a child started by another
// thread meanwhile inherits neither.
class Pipe {
 public:
  Pipe();
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool ok() const { return fds_[0] >= 0; }
  int read() const { return fds_[0]; }
  int write() const { return fds_[1]; }
  void closeRead();
  void closeWrite();

 private:
  int fds_[2] = {-1, -1};
};

// Starts the program at `path` with the arguments `argv` (the first is what
// it sees as its name) and, when `environment` is given, those "NAME=value"
// entries (else this process's environment). Each of
// `in`, `out` and `err` that is not -1 becomes the child's standard input,
// output or error; no other descriptor is passed on, every signal is at its
// default and none is blocked. Returns 0 with the child's pid set, or the
// error number.
int spawnProgram(pid_t& pid, const std::string& path, std::vector<std::string> argv,
                 const std::vector<std::string>* environment, int in, int out, int err);

}  // namespace platform
