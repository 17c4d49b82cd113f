// The test programs' own main: under CI a skipped test fails the program
// (and so the run), with the skip's reason; elsewhere a skip passes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "tests/support/Subprocess.h"

namespace {

struct Outcome {
  int exitStatus = -1;
  std::string output;
};

Outcome runProbe(const std::string& ci) {
  testing_support::Subprocess probe(SKIPPING_PROBE, {}, {"CI=" + ci}, true);
  Outcome outcome;
  while (auto line = probe.readLine()) outcome.output += *line + "\n";
  int status = probe.wait();
  if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
  return outcome;
}

TEST(TestMain, UnderCiASkippedTestFailsWithItsReason) {
  for (const char* ci : {"1", "true"}) {
    SCOPED_TRACE(ci);
    Outcome outcome = runProbe(ci);
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("[  FAILED  ] Probe.SkipsForWantOfSomething"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("skipped under CI, where every test must run: no virtual X server on this machine"),
              std::string::npos)
        << outcome.output;
    // CTest would count a "[  SKIPPED ]" line as a skip, not a failure.
    EXPECT_EQ(outcome.output.find("[  SKIPPED ]"), std::string::npos) << outcome.output;
  }
}

TEST(TestMain, ElsewhereASkipPasses) {
  for (const char* ci : {"", "0", "false"}) {
    SCOPED_TRACE(ci);
    Outcome outcome = runProbe(ci);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("[  SKIPPED ] Probe.SkipsForWantOfSomething"), std::string::npos) << outcome.output;
  }
}

}  // namespace
