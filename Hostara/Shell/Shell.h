#pragma once
// Runs a bash script and hands back what it printed on standard output.
//
// Shell::run({script, name, data...}) starts /bin/bash directly (an argument
// vector, no second shell) as `bash -c script name data...`: the first
// string is the script bash runs, the second is its $0 and the rest are its
// positional parameters $1, $2, ... Data of any kind (file names, user
// input, anything from outside) goes ONLY into those later strings and is
// reached in the script as "$1", "$@": never build the script text from
// data, or the data becomes code.
//
//   Shell::run({"ls -l -- \"$1\"", "list", folder});
//
// The run blocks the calling thread until standard output is closed and the
// program has ended; there is no time limit. Standard error is read and
// dropped. The environment is the process's with LC_ALL set to a UTF-8
// locale this machine has (en_US.UTF-8, else C.UTF-8). Standard output is
// kept whole; `output` is absent when it is not valid UTF-8. When bash
// cannot be started the result says so: exit code 127 and not exited.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Hostara {

class ShellOutput {
 public:
  ShellOutput() = default;
  virtual ~ShellOutput() = default;

  std::optional<std::string> output;
  // The exit status, or the number of the signal that ended the script.
  std::int32_t exitCode = 0;
  // True when bash exited; false when a signal ended it or it never started.
  bool didExit = false;
};

class Shell {
 public:
  Shell() = delete;

  static constexpr const char* program = "/bin/bash";
  // The exit code of a run whose shell could not be started.
  static constexpr std::int32_t launchFailureCode = 127;

  static ShellOutput run(const std::vector<std::string>& arguments);
  // The LC_ALL value the runs use.
  static std::string locale();
};

}  // namespace Hostara
