/*
 * Checks the readers for processor ticks, load, processes and memory against a captured machine
 * tree, literal texts given to the static parsers, and, for the process table, the running system.
 * A reader takes a root folder, and its result is an optional that stays empty when nothing usable
 * could be read. The tests assert that an optional holds a value before they dereference it,
 * because a failed EXPECT would let the test run on into an empty one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "platform/kernel/proc/MemoryInfo.h"
#include "platform/kernel/proc/ProcessTable.h"
#include "platform/kernel/proc/SystemStat.h"
#include "tests/platform/kernel/Fixtures.h"

using namespace platform::kernel;

TEST(SystemStat, ReadsTicksBootTimeAndLoad) {
  SystemStatReader reader(kernel_fixtures::machine());
  auto stat = reader.readStat();
  ASSERT_TRUE(stat.has_value());
  EXPECT_GT(stat->total.idle, 0u);
  ASSERT_FALSE(stat->processors.empty());
  // The processor lines add up to the total line.
  std::uint64_t user = 0;
  for (size_t i = 0; i < stat->processors.size(); ++i) {
    EXPECT_EQ(stat->processors[i].number, static_cast<int>(i));
    user += stat->processors[i].ticks.user;
  }
  // The kernel rounds the total and the processor values to whole ticks separately, so the sum may
  // be off by one tick per processor: with 8 processors a difference of 8 still passes.
  EXPECT_NEAR(static_cast<double>(user), static_cast<double>(stat->total.user), stat->processors.size());
  ASSERT_TRUE(stat->bootTime.has_value());
  EXPECT_GT(*stat->bootTime, 1'500'000'000);

  auto load = reader.readLoadAverage();
  ASSERT_TRUE(load.has_value());
  EXPECT_GT(load->threads, 0u);
  EXPECT_GE(load->threads, load->runnable);

  // The values are positional, so steal is the eighth one, 8. The cpu3 line stops after four
  // values: idle is 4 and the absent steal reads as 0. The number 3 comes from the label, not from
  // the position in the list.
  auto parsed = SystemStatReader::parseStat("cpu  10 2 3 40 5 6 7 8 9 1\ncpu3 1 2 3 4\nbtime 1700000000\n");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->total.steal, 8u);
  ASSERT_EQ(parsed->processors.size(), 1u);
  EXPECT_EQ(parsed->processors[0].number, 3);
  EXPECT_EQ(parsed->processors[0].ticks.idle, 4u);
  EXPECT_EQ(parsed->processors[0].ticks.steal, 0u);
  EXPECT_FALSE(SystemStatReader::parseStat("intr 1 2 3\n").has_value());
  // The fourth field has to be a pair such as 2/345; a lone 12 makes the whole line unusable.
  EXPECT_FALSE(SystemStatReader::parseLoadAverage("0.1 0.2 0.3 12\n").has_value());
  EXPECT_FALSE(SystemStatReader::parseLoadAverage("").has_value());
  EXPECT_FALSE(SystemStatReader("/nonexistent-root").readStat().has_value());
}

TEST(ProcessTable, ReadsCapturedProcessesWithAwkwardNames) {
  auto pids = kernel_fixtures::pids();
  ProcessTableReader reader(kernel_fixtures::machine());
  auto all = reader.readAll();
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->size(), 4u);
  EXPECT_EQ(reader.count(), 4u);
  std::vector<std::int32_t> listed;
  for (auto& p : *all) listed.push_back(p.pid);
  // Comparing the vectors checks the order as well as the members, so both calls must list the
  // processes alike.
  EXPECT_EQ(reader.pids(), listed);
  EXPECT_TRUE(std::is_sorted(all->begin(), all->end(), [](auto& a, auto& b) { return a.pid < b.pid; }));

  auto named = reader.read(pids["named"]);
  ASSERT_TRUE(named.has_value());
  // The name itself holds a closing parenthesis and a space, so a parser that stopped at the first
  // one would shift the fields behind it.
  EXPECT_EQ(named->name, "we) ird (x");
  EXPECT_EQ(named->state, 'S');
  EXPECT_EQ(named->ppid, pids["self"]);
  EXPECT_GT(named->residentPages, 0u);
  EXPECT_FALSE(named->isZombie());

  auto zombie = reader.read(pids["zombie"]);
  ASSERT_TRUE(zombie.has_value());
  EXPECT_TRUE(zombie->isZombie());
  // A zombie has already given up its memory, and only its table entry remains until the parent
  // collects it.
  EXPECT_EQ(zombie->residentPages, 0u);

  auto kernelThread = reader.read(2);
  ASSERT_TRUE(kernelThread.has_value());
  EXPECT_EQ(kernelThread->name, "kthreadd");
  EXPECT_EQ(kernelThread->ppid, 0);

  EXPECT_FALSE(reader.read(999999).has_value());
}

TEST(ProcessTable, ParsesStatLines) {
  // The name runs from the first opening to the last closing parenthesis, and the fields are
  // counted from there: 7 is the parent, 150 and 25 the ticks, 3 the threads, 500 the start and 77
  // the resident pages.
  auto stat = ProcessTableReader::parseStat(
      "42 (a (b) c)) R 7 42 42 0 -1 0 0 0 0 0 150 25 0 0 20 0 3 0 500 1000 77 18446744073709551615 0");
  ASSERT_TRUE(stat.has_value());
  EXPECT_EQ(stat->pid, 42);
  EXPECT_EQ(stat->name, "a (b) c)");
  EXPECT_EQ(stat->ppid, 7);
  EXPECT_EQ(stat->userTicks, 150u);
  EXPECT_EQ(stat->systemTicks, 25u);
  EXPECT_EQ(stat->threads, 3u);
  EXPECT_EQ(stat->startTicks, 500u);
  EXPECT_EQ(stat->residentPages, 77u);

  // In turn: nothing at all, no name, an unclosed name, too few fields, a pid that is no number,
  // and a state of two letters.
  for (const char* bad : {"", "42", "42 (x", "42 (x) R 7", "x (y) R 7 42 42 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0 5 1 1 0",
                          "42 (x) RR 7 42 42 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0 5 1 1 0"}) {
    EXPECT_FALSE(ProcessTableReader::parseStat(bad).has_value()) << bad;
  }
}

TEST(ProcessTable, FindsThisProcessOnTheLiveSystem) {
  ProcessTableReader live;
  auto me = live.read(::getpid());
  ASSERT_TRUE(me.has_value());
  EXPECT_EQ(me->ppid, ::getppid());
  EXPECT_GT(me->residentPages, 0u);
  bool found = false;
  // The result is gathered with |= so that processes visited after the match do not reset it.
  ASSERT_TRUE(live.forEach([&](const ProcessStat& stat) { found |= stat.pid == ::getpid(); }));
  EXPECT_TRUE(found);
}

TEST(MemoryInfo, ReadsFieldsInBytes) {
  auto info = MemoryInfoReader(kernel_fixtures::machine()).read();
  ASSERT_TRUE(info.has_value());
  auto total = info->field("MemTotal");
  ASSERT_TRUE(total.has_value());
  EXPECT_EQ(*total % 1024, 0u);
  EXPECT_EQ(info->fieldOrZero("Active"), info->fieldOrZero("Active(anon)") + info->fieldOrZero("Active(file)"));
  EXPECT_FALSE(info->field("NoSuchField").has_value());

  // A becomes 2 * 1024 = 2048, while a value without a unit stays as it is. A line that cannot be
  // used loses only its own field, so parse returns the object itself and not an optional.
  auto parsed = MemoryInfo::parse("A: 2 kB\nHugePages_Total:       3\nBad line\nC: x kB\nD: 1 MB\n");
  EXPECT_EQ(parsed.field("A"), 2048u);
  EXPECT_EQ(parsed.field("HugePages_Total"), 3u);
  EXPECT_FALSE(parsed.field("C").has_value());
  EXPECT_FALSE(parsed.field("D").has_value());
  EXPECT_FALSE(MemoryInfoReader("/nonexistent-root").read().has_value());
}
