#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Sondex/System/ProcessorController.h"
#include "platform/core/Clock.h"
#include "platform/kernel/proc/ProcessTable.h"
#include "tests/Sondex/FixtureTree.h"
#include "tests/platform/kernel/Fixtures.h"

extern char** environ;

using namespace Sondex;
using testing_support::FixtureTree;

namespace {

const long kTicks = platform::kernel::ProcessTableReader::ticksPerSecond();
const long kPage = platform::kernel::ProcessTableReader::pageSize();

void writeProcess(const FixtureTree& tree, int pid, const std::string& name, uint64_t ticks, char state = 'S',
                  int ppid = 1, uint64_t rss = 100) {
  tree.write(fmt::format("proc/{}/stat", pid),
             fmt::format("{} ({}) {} {} {} {} 0 -1 0 0 0 0 0 {} {} 0 0 20 0 1 0 500 1000 {} 18446744073709551615 0\n",
                         pid, name, state, ppid, pid, pid, ticks / 2, ticks - ticks / 2, rss));
}

SDProcessRef find(const std::vector<SDProcessRef>& list, int pid) {
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p->pid == pid; });
  return it == list.end() ? nullptr : *it;
}

// A process tree of its own: three named processes, a zombie and one without a name.
struct ProcessFixture {
  FixtureTree tree;
  std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
  platform::ScopedClock scopedClock{clock};

  ProcessFixture() {
    tree.write("proc/loadavg", "0.00 0.00 0.00 1/10 100\n");
    tree.write("proc/stat", "cpu  1 0 1 100 0 0 0 0 0 0\ncpu0 1 0 1 100 0 0 0 0 0 0\nbtime 1797468853\n");
    tree.write("sys/devices/system/cpu/online", "0-3\n");
    writeProcess(tree, 1, "init", 1000, 'S', 0);
    writeProcess(tree, 20, "we) ird (x", 0, 'R', 1, 256);
    writeProcess(tree, 30, "worker", 300);
    writeProcess(tree, 40, "gone", 10, 'Z');
    writeProcess(tree, 50, "", 10);
  }
};

}  // namespace

TEST(ProcessList, SamplesSharesBetweenUpdates) {
  ProcessFixture f;
  ProcessorController controller(f.tree.root());
  auto request = controller.requestProcesses();

  // Off: nothing is listed, though requested.
  controller.update(1);
  EXPECT_TRUE(controller.processes().empty());

  // First sample: every named, living process with share 0.
  controller.setCollectProcessInformation(true);
  f.clock->advance(1);
  controller.update(1);
  auto& first = controller.processes();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0]->pid, 1);  // the order of /proc
  for (auto& p : first) EXPECT_EQ(p->cpu->usage, 0.0f);
  auto odd = find(first, 20);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->name, "we) ird (x");
  EXPECT_EQ(odd->ppid, 1);
  EXPECT_EQ(odd->memory->totalBytes, 256u * kPage);
  EXPECT_EQ(odd->memoryBytes().unsignedLongLongValue(), 256u * kPage);
  EXPECT_DOUBLE_EQ(find(first, 30)->cpu->time, 300.0 / kTicks);
  EXPECT_EQ(find(first, 40), nullptr);  // zombie
  EXPECT_EQ(find(first, 50), nullptr);  // no name

  // 0.5 s of processor time in 1 s: 50 percent of one processor.
  writeProcess(f.tree, 20, "we) ird (x", kTicks / 2, 'R', 1, 256);
  f.clock->advance(1);
  controller.update(1);
  EXPECT_FLOAT_EQ(find(controller.processes(), 20)->cpu->usage, 50.0f);
  EXPECT_FLOAT_EQ(find(controller.processes(), 20)->cpuUsage().floatValue(), 50.0f);
  EXPECT_EQ(find(controller.processes(), 30)->cpu->usage, 0.0f);

  // Normalized by the four online processors.
  controller.setNormalize(true);
  writeProcess(f.tree, 20, "we) ird (x", kTicks, 'R', 1, 256);
  f.clock->advance(1);
  controller.update(1);
  EXPECT_FLOAT_EQ(find(controller.processes(), 20)->cpu->usage, 12.5f);
  controller.setNormalize(false);

  // A new process under an old identifier, with less time: no share.
  writeProcess(f.tree, 30, "newcomer", 10);
  writeProcess(f.tree, 20, "we) ird (x", kTicks * 2, 'R', 1, 256);
  f.clock->advance(2);
  controller.update(1);
  EXPECT_EQ(find(controller.processes(), 30)->cpu->usage, 0.0f);
  EXPECT_EQ(find(controller.processes(), 30)->name, "newcomer");
  EXPECT_FLOAT_EQ(find(controller.processes(), 20)->cpu->usage, 50.0f);

  // Two updates at the same moment: no shares.
  writeProcess(f.tree, 20, "we) ird (x", kTicks * 3, 'R', 1, 256);
  controller.update(1);
  EXPECT_EQ(find(controller.processes(), 20)->cpu->usage, 0.0f);

  // The system time jumping back does not disturb the shares.
  f.clock->setWall(1'000'000'000);
  f.clock->advance(1);
  writeProcess(f.tree, 20, "we) ird (x", kTicks * 4, 'R', 1, 256);
  controller.update(1);
  EXPECT_FLOAT_EQ(find(controller.processes(), 20)->cpu->usage, 100.0f);
  EXPECT_EQ(controller.systemInfo().time, 1'000'000'001);
}

TEST(ProcessList, SwitchingAndFailedWalks) {
  ProcessFixture f;
  ProcessorController controller(f.tree.root());
  auto request = controller.requestProcesses();
  controller.setCollectProcessInformation(true);
  controller.update(1);
  ASSERT_EQ(controller.processes().size(), 3u);
  auto kept = controller.processes();

  // Setting the same value drops the previous tree and samples afresh: the
  // time used before it counts in no share.
  writeProcess(f.tree, 30, "worker", 300 + kTicks);
  f.clock->advance(1);
  controller.setCollectProcessInformation(true);
  ASSERT_EQ(controller.processes().size(), 3u);
  EXPECT_EQ(find(controller.processes(), 30)->cpu->usage, 0.0f);
  // Each sample makes new records; the old ones live on with their holders.
  EXPECT_FALSE(*find(controller.processes(), 30) == *find(kept, 30));
  EXPECT_TRUE(*find(kept, 30) == *find(kept, 30));

  // A walk that fails empties the list but keeps the previous tree.
  f.tree.remove("proc");
  f.clock->advance(1);
  controller.update(1);
  EXPECT_TRUE(controller.processes().empty());
  writeProcess(f.tree, 30, "worker", 300 + 3 * kTicks);
  f.tree.write("proc/stat", "cpu  1 0 1 100 0 0 0 0 0 0\n");
  f.clock->advance(1);
  controller.update(1);
  // Two seconds of processor time over the two seconds since the kept sample.
  EXPECT_FLOAT_EQ(find(controller.processes(), 30)->cpu->usage, 100.0f);

  // Off: empty at once and at every update.
  controller.setCollectProcessInformation(false);
  EXPECT_TRUE(controller.processes().empty());
  controller.update(1);
  EXPECT_TRUE(controller.processes().empty());
  controller.setCollectProcessInformation(true);
  controller.update(1);
  EXPECT_EQ(controller.processes().size(), 1u);
  EXPECT_EQ(controller.processes()[0]->cpu->usage, 0.0f);
}

TEST(ProcessList, SampledOnlyWhileRequested) {
  ProcessFixture f;
  ProcessorController controller(f.tree.root());
  controller.setCollectProcessInformation(true);

  // Enabled but not requested: no list, and no tasks counted.
  controller.update(1);
  EXPECT_TRUE(controller.processes().empty());
  EXPECT_FALSE(controller.samplingProcesses());
  EXPECT_EQ(controller.tasks(), 0);

  // The first request samples at once; the next update has the shares.
  auto first = controller.requestProcesses();
  EXPECT_TRUE(first);
  ASSERT_EQ(controller.processes().size(), 3u);
  EXPECT_EQ(find(controller.processes(), 30)->cpu->usage, 0.0f);
  writeProcess(f.tree, 30, "worker", 300 + kTicks);
  f.clock->advance(1);
  controller.update(1);
  EXPECT_FLOAT_EQ(find(controller.processes(), 30)->cpu->usage, 100.0f);

  // A second request samples nothing more; releasing one of two keeps sampling.
  auto second = controller.requestProcesses();
  EXPECT_FLOAT_EQ(find(controller.processes(), 30)->cpu->usage, 100.0f);
  first.reset();
  EXPECT_FALSE(first);
  writeProcess(f.tree, 30, "worker", 300 + kTicks + kTicks / 2);
  f.clock->advance(1);
  controller.update(1);
  EXPECT_FLOAT_EQ(find(controller.processes(), 30)->cpu->usage, 50.0f);

  // Moving hands the request on; assigning over it releases it, and with the
  // last request the list goes, at once and at every update.
  SamplingRequest moved = std::move(second);
  EXPECT_FALSE(second);
  EXPECT_TRUE(moved);
  EXPECT_FALSE(controller.processes().empty());
  moved = SamplingRequest();
  EXPECT_FALSE(moved);
  EXPECT_TRUE(controller.processes().empty());
  f.clock->advance(1);
  controller.update(1);
  EXPECT_TRUE(controller.processes().empty());

  // Requested again: a fresh first sample, no share across the pause.
  writeProcess(f.tree, 30, "worker", 300 + 3 * kTicks);
  f.clock->advance(1);
  auto again = controller.requestProcesses();
  EXPECT_EQ(find(controller.processes(), 30)->cpu->usage, 0.0f);

  // Collection disabled while requested: empty; enabled again, sampled at once.
  controller.setCollectProcessInformation(false);
  EXPECT_TRUE(controller.processes().empty());
  controller.update(1);
  EXPECT_TRUE(controller.processes().empty());
  controller.setCollectProcessInformation(true);
  EXPECT_EQ(controller.processes().size(), 3u);
}

TEST(ProcessList, RequestOutlivingItsController) {
  ProcessFixture f;
  SamplingRequest request;
  EXPECT_FALSE(request);
  request.reset();
  {
    ProcessorController controller(f.tree.root());
    controller.setCollectProcessInformation(true);
    request = controller.requestProcesses();
    EXPECT_TRUE(request);
    EXPECT_EQ(controller.processes().size(), 3u);
  }
  // Released after the controller is gone: nothing happens (the address
  // sanitizer would see a release reaching it).
  EXPECT_FALSE(request);
  request.reset();
}

TEST(ProcessList, FindsABusyChildProcess) {
  // A shell spinning in a loop: it uses a whole processor while it runs.
  pid_t child = 0;
  const char* argv[] = {"/bin/sh", "-c", "while :; do :; done", nullptr};
  ASSERT_EQ(::posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  struct Reap {
    pid_t pid;
    ~Reap() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } reap{child};

  ProcessorController controller;
  controller.setCollectProcessInformation(true);
  auto request = controller.requestProcesses();
  auto first = find(controller.processes(), child);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, "sh");
  EXPECT_EQ(first->ppid, ::getpid());
  EXPECT_EQ(first->cpu->usage, 0.0f);
  EXPECT_GT(first->memory->totalBytes, 0u);

  // A spinning child gets its share of a processor, which on a loaded
  // machine (parallel tests, two cores) can be small and come in bursts:
  // sample until its time has grown three times, within a few seconds.
  double previousTime = first->cpu->time;
  float best = 0;
  int grown = 0;
  for (int i = 0; i < 20 && grown < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    controller.update(1);
    auto sample = find(controller.processes(), child);
    ASSERT_NE(sample, nullptr);
    EXPECT_GE(sample->cpu->time, previousTime);
    EXPECT_GT(sample->memory->totalBytes, 0u);
    if (sample->cpu->time > previousTime) ++grown;
    previousTime = sample->cpu->time;
    best = std::max(best, sample->cpu->usage);
  }
  EXPECT_EQ(grown, 3);
  // Busy, and never more than one whole processor.
  EXPECT_GT(best, 1.0f);
  EXPECT_LE(best, 110.0f);
  // This process is listed too, and the counts are live.
  EXPECT_NE(find(controller.processes(), ::getpid()), nullptr);
  EXPECT_GT(controller.tasks(), 1);
  EXPECT_GT(controller.threads(), 1);
}

TEST(ProcessList, NamesLoseControlsThatWouldReorderOrHideThem) {
  ProcessFixture f;
  // A name that a RIGHT-TO-LEFT OVERRIDE would show as "evilexe.txt", one of
  // escape sequences, and one of nothing but an override.
  writeProcess(f.tree, 60, "evil\u202Etxt.exe", 10);
  writeProcess(f.tree, 70, "\x1b[2Jred\u2066\u200F", 10);
  writeProcess(f.tree, 80, "\u202E", 10);
  ProcessorController controller(f.tree.root());
  auto request = controller.requestProcesses();
  controller.setCollectProcessInformation(true);
  f.clock->advance(1);
  controller.update(1);
  const auto& list = controller.processes();
  ASSERT_NE(find(list, 60), nullptr);
  EXPECT_EQ(find(list, 60)->name, "eviltxt.exe");
  ASSERT_NE(find(list, 70), nullptr);
  EXPECT_EQ(find(list, 70)->name, "[2Jred");
  ASSERT_NE(find(list, 80), nullptr);  // still listed
  EXPECT_EQ(find(list, 80)->name, "\xEF\xBF\xBD");
}
