#pragma once
// Starts the test helper program (ostravo_test_child) as a separate process
// with pipes on its standard input and output, for tests that need a second
// process: the single-instance lock, and a controller killed by a signal.

#include "tests/support/Subprocess.h"

namespace testing_support {

class ChildProcess : public Subprocess {
 public:
  // Runs the helper program with these arguments (and the environment,
  // with `extraEnvironment` added).
  explicit ChildProcess(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& extraEnvironment = {})
      : Subprocess(OSTRAVO_TEST_CHILD, arguments, extraEnvironment) {}
};

}  // namespace testing_support
