#pragma once
// Starts a program as a separate process with pipes on its standard input
// and output: the test helper program (ostravo_test_child) for tests that
// need a second process (the single-instance lock, a controller killed by a
// signal), or any other program (the application itself, a virtual X server).

#include "tests/support/Subprocess.h"

namespace testing_support {

class ChildProcess : public Subprocess {
 public:
#ifdef OSTRAVO_TEST_CHILD
  // Runs the helper program with these arguments (and the environment,
  // with `extraEnvironment` added).
  explicit ChildProcess(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& extraEnvironment = {})
      : Subprocess(OSTRAVO_TEST_CHILD, arguments, extraEnvironment) {}
#endif

  // Runs the program (found on PATH when the name has no "/") with these
  // arguments; see Subprocess.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& extraEnvironment, bool withErrors = false)
      : Subprocess(program, arguments, extraEnvironment, withErrors) {}
};

}  // namespace testing_support
