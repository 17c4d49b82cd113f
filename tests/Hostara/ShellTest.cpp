// Bash scripts run with data only in positional parameters.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "Hostara/Shell/Shell.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using Hostara::Shell;

// Runs real bash scripts through Shell::run and checks the output, the exit code and whether the
// script ended by itself. The first argument is the script and the next ones become $0, $1 and so
// on. Later tests cover hostile data, output larger than a pipe holds, and the environment a
// script sees.
TEST(Shell, OutputStatusAndHowTheScriptEnded) {
  struct Case {
    std::vector<std::string> arguments;
    // Empty when the bytes are not UTF-8, as with \xff\xfe, even though that script exits with 0.
    std::optional<std::string> output;
    // Holds the signal's number when a signal ended the script; didExit tells the two meanings
    // apart.
    int exitCode;
    bool didExit;
  };
  for (const auto& c : std::vector<Case>{
           {{"echo hi"}, "hi\n", 0, true},
           {{"exit 3"}, "", 3, true},
           {{"printf 'part'; kill -TERM $$"}, "part", SIGTERM, false},
           {{"printf '\\xff\\xfe'"}, std::nullopt, 0, true},
           {{"echo \"$0|$1|$#\"", "name", "first"}, "name|first|1\n", 0, true},
           {{"echo out; echo err >&2"}, "out\n", 0, true},
       }) {
    auto result = Shell::run(c.arguments);
    EXPECT_EQ(result.output, c.output) << c.arguments.front();
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.front();
    EXPECT_EQ(result.didExit, c.didExit) << c.arguments.front();
  }
}

TEST(Shell, DataInPositionalParametersStaysData) {
  testing_support::TempFolder folder;
  // Each of the three parts would create its own file (x, y or z) if bash evaluated it, so an
  // empty folder shows that none ran.
  const std::string hostile = "$(touch " + (folder.path() / "x").string() + ")`touch " +
                              (folder.path() / "y").string() + "`; touch " + (folder.path() / "z").string();
  // "quote" fills $0, which puts the hostile text in $1.
  auto result = Shell::run({"printf '%s' \"$1\"", "quote", hostile});
  EXPECT_EQ(result.output, hostile);
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(Shell, ALotOnStandardErrorDoesNotStallTheRun) {
  // 1 MiB on standard error, more than a pipe holds, then a line of output.
  auto result = Shell::run({"head -c 1048576 /dev/zero >&2; echo done"});
  EXPECT_EQ(result.output, "done\n");
  EXPECT_TRUE(result.didExit);
  // And more output than a pipe holds.
  auto big = Shell::run({"head -c 300000 /dev/zero | tr '\\0' a"});
  // Must stop the test on failure, because the next line dereferences the optional.
  ASSERT_TRUE(big.output);
  EXPECT_EQ(big.output->size(), 300000u);
}

TEST(Shell, RunsWithAUtf8LocaleOfThisMachineAndTheRestOfTheEnvironment) {
  testing_support::ScopedEnvironment env;
  // A caller's locale that is not UTF-8, which the script must not inherit.
  env.set("LC_ALL", "de_DE.ISO-8859-1");
  env.set("OSTRAVO_SHELL_TEST", "kept");
  auto result = Shell::run({"echo \"$LC_ALL $OSTRAVO_SHELL_TEST\""});
  EXPECT_EQ(result.output, Shell::locale() + " kept\n");
  EXPECT_TRUE(Shell::locale() == "en_US.UTF-8" || Shell::locale() == "C.UTF-8");
  // The locale works: bash counts a two-byte character as one.
  EXPECT_EQ(Shell::run({"s='é'; echo ${#s}"}).output, "1\n");
}
