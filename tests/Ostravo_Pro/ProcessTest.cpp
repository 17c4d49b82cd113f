#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "Ostravo_Pro/Core/SingleInstance.h"
#include "Ostravo_Pro/Core/TerminationSignals.h"
#include "tests/Ostravo_Pro/ChildProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualRunLoop.h"

using namespace Ostravo;
using testing_support::ChildProcess;

namespace {

TEST(SingleInstance, ASecondProcessDoesNotStartWhileTheFirstRuns) {
  testing_support::TempFolder folder;
  const auto lock = folder.path() / "run" / "Ostravo.lock";

  ChildProcess first({"lock", lock.string()});
  ASSERT_EQ(first.readLine(), "acquired");

  ChildProcess second({"lock", lock.string()});
  EXPECT_EQ(second.readLine(), "already-running " + std::to_string(first.pid()));
  int status = second.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);

  {
    testing_support::LogCapture log;
    auto here = SingleInstance::acquire(lock);
    EXPECT_TRUE(here.alreadyRunning());
    EXPECT_EQ(here.holder(), first.pid());
    EXPECT_TRUE(log.contains("Ostravo is already running (process " + std::to_string(first.pid()) + ")"));
  }

  // However the first one ends, the next start succeeds.
  first.signal(SIGKILL);
  first.wait();
  auto here = SingleInstance::acquire(lock);
  EXPECT_EQ(here.result(), SingleInstance::Result::acquired);
  ChildProcess third({"lock", lock.string()});
  EXPECT_EQ(third.readLine(), "already-running " + std::to_string(::getpid()));
}

TEST(SingleInstance, ALockFileThatCannotBeMadeLetsTheApplicationRun) {
  testing_support::TempFolder folder;
  std::ofstream(folder.path() / "file") << "x";
  testing_support::LogCapture log;
  auto instance = SingleInstance::acquire(folder.path() / "file" / "Ostravo.lock");
  EXPECT_EQ(instance.result(), SingleInstance::Result::unavailable);
  EXPECT_FALSE(instance.alreadyRunning());
  EXPECT_TRUE(log.contains("cannot be opened"));
}

TEST(TerminationSignals, SignalsArriveAsCallsOnTheMainRunLoop) {
  testing_support::VirtualTimeEnvironment time;
  std::vector<int> received;
  ASSERT_TRUE(TerminationSignals::install([&](int signal) { received.push_back(signal); }));
  ::raise(SIGHUP);
  ::raise(SIGTERM);
  ::raise(SIGINT);
  EXPECT_TRUE(received.empty());  // nothing runs inside the signal handler
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (received.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    time.loop().runPending();
  }
  EXPECT_EQ(received, (std::vector<int>{SIGHUP, SIGTERM, SIGINT}));
  TerminationSignals::uninstall();
  struct sigaction current {};
  ::sigaction(SIGTERM, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
}

}  // namespace
