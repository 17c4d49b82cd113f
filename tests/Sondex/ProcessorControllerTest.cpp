/*
 * Runs a ProcessorController against a directory tree that stands in for a machine's root, so
 * /proc and /sys hold known numbers. A test writes counters with writeStat, calls update and
 * compares shares, counts or cores with values worked out by hand. Shares come from the difference
 * between two readings, so the order of writes and updates matters and each step builds on the
 * counters left by the one before. ListingWatch adds a view from outside: it tells whether an
 * update read the process directory at all. The last test leaves the controller aside and checks
 * how registry bytes and compatible strings are turned into numbers and core kinds.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Baselith/DataProvider/NumberIdentifier.h"
#include "Sondex/System/ProcessorController.h"
#include "platform/core/Locale.h"
#include "tests/Sondex/FixtureTree.h"
#include "tests/platform/kernel/Fixtures.h"

using namespace Sondex;
using testing_support::FixtureTree;

namespace {

// The fields stand in the column order of a processor line in /proc/stat, and the tests fill them
// by position: {30, 0, 20, 150} is 30 user, 0 nice, 20 system and 150 idle ticks. Reordering them
// would silently change every case.
struct Ticks {
  uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
};

std::string line(const std::string& name, const Ticks& t) {
  // The two fixed zeros at the end are the guest and guest_nice columns, which no test varies.
  return fmt::format("{} {} {} {} {} {} {} {} {} 0 0\n", name, t.user, t.nice, t.system, t.idle, t.iowait, t.irq,
                     t.softirq, t.steal);
}

// /proc/stat with the total line and the given processor lines.
void writeStat(const FixtureTree& tree, const Ticks& total, const std::vector<std::pair<int, Ticks>>& cpus = {}) {
  // The space in the name gives two spaces before the first number, as the kernel writes the total
  // line; a reader that splits on single spaces would fail here.
  std::string text = line("cpu ", total);
  for (auto& [number, ticks] : cpus) text += line("cpu" + std::to_string(number), ticks);
  text += "intr 1 2 3\nbtime 1797468853\nprocesses 100\n";
  tree.write("proc/stat", text);
}

// An identifier without a value also reads as 0 here, so an expected 0 does not prove by itself
// that something was published.
double value(const ProcessorController& controller, const char* key) { return controller.valueOrZero<double>(key); }

// The counters of the fixture machine's eight processors, a fifth busy since boot.
std::vector<std::pair<int, Ticks>> eightProcessors() {
  // Each processor has 200 busy ticks of 1000, a load of 0.2.
  std::vector<std::pair<int, Ticks>> cpus;
  for (int i = 0; i < 8; ++i) cpus.push_back({i, {100, 0, 100, 800}});
  return cpus;
}

// Tells whether a directory's entries were read since it was last asked:
// the kernel reports every listing of a watched directory to inotify.
class ListingWatch {
 public:
  // The descriptor is non-blocking so that listed() can read until the queue is empty and return,
  // instead of waiting for an event that may never come.
  explicit ListingWatch(const std::string& directory) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // Both calls can fail, for instance at the inotify limits. A test must check watching() first,
    // because an unwatched directory looks just like one that nobody listed.
    watching_ = fd_ >= 0 && ::inotify_add_watch(fd_, directory.c_str(), IN_ACCESS) >= 0;
  }
  ~ListingWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool watching() const { return watching_; }
  // Empties the whole queue and remembers whether a listing was among the events. Each call
  // therefore starts a new period: asking twice without a listing in between gives false the
  // second time.
  bool listed() {
    bool listed = false;
    // Aligned because the bytes are read in place as inotify_event; the size leaves room for at
    // least one event with the longest file name, without which read would fail.
    alignas(inotify_event) char buffer[4096];
    ssize_t size = 0;
    while ((size = ::read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* at = buffer; at < buffer + size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        // A nameless event is the directory's own (a file read in it has its name).
        if (event->len == 0 && (event->mask & IN_ACCESS)) listed = true;
        // Events vary in length: len counts the name with its padding, so this lands on the next
        // header.
        at += sizeof(inotify_event) + event->len;
      }
    }
    return listed;
  }

 private:
  int fd_;
  bool watching_ = false;
};

}  // namespace

TEST(ProcessorController, RegistersItsFiveIdentifiers) {
  ProcessorController controller(kernel_fixtures::machine());
  auto& store = controller.store();
  struct Case {
    const char* key;
    const char* name;
    Baselith::IdentifierCategory category;
    std::optional<int64_t> decimals;
    const char* icon;
  } cases[] = {
      {"CPU_T", "CPU Usage", Baselith::IdentifierCategory::percentage, 2, "cpu"},
      {"CPU_S", "CPU System", Baselith::IdentifierCategory::percentage, 2, "cpu"},
      {"CPU_U", "CPU User", Baselith::IdentifierCategory::percentage, 2, "cpu"},
      {"TASKS", "Tasks", Baselith::IdentifierCategory::raw, std::nullopt, "square.grid.2x2.fill"},
      {"THREADS", "Threads", Baselith::IdentifierCategory::raw, std::nullopt,
       "square.grid.3x1.fill.below.line.grid.1x2"},
  };
  for (auto& c : cases) {
    auto identifier = store.typedIdentifier<Baselith::NumberIdentifier>(c.key);
    ASSERT_NE(identifier, nullptr) << c.key;
    EXPECT_EQ(identifier->name(), c.name);
    EXPECT_EQ(identifier->value().category(), c.category);
    EXPECT_EQ(identifier->value().decimals(), c.decimals);
    // The two raw counts are expected to be signed, the three percentages unsigned.
    EXPECT_EQ(identifier->value().isSigned(), c.category == Baselith::IdentifierCategory::raw);
    ASSERT_NE(identifier->icon(), nullptr);
    EXPECT_EQ(identifier->icon()->name(), c.icon);
    // Before the first update the text is a dash, yet the history already has its full 60 entries.
    EXPECT_EQ(store.stringValue(c.key), "-");
    EXPECT_EQ(store.history(c.key)->size(), 60u);
  }
  // An unknown key and a registered one without a value both give 0, so callers need no check of
  // their own.
  EXPECT_EQ(controller.valueOrZero<int32_t>("NO_SUCH_KEY"), 0);
  EXPECT_EQ(controller.valueOrZero<double>("CPU_T"), 0.0);

  // The new size applies to the histories that already exist, not just to later ones.
  controller.setHistorySize(30);
  EXPECT_EQ(controller.historySize(), 30);
  EXPECT_EQ(store.history("CPU_T")->size(), 30u);
  EXPECT_EQ(store.history("THREADS")->size(), 30u);

  // Host facts of the captured machine.
  EXPECT_EQ(controller.systemInfo().cpuCount, 8);
  EXPECT_EQ(controller.numberOfCpus(), 8);
  EXPECT_EQ(controller.systemInfo().booted.seconds, 1797468853);
  EXPECT_GT(controller.systemInfo().memSize, 0u);
  EXPECT_GT(controller.systemInfo().pageSize, 0);
}

TEST(ProcessorController, SharesOfTheTicksBetweenUpdates) {
  FixtureTree tree(kernel_fixtures::machine());
  Ticks t{1000, 0, 500, 8500};
  writeStat(tree, t);
  ProcessorController controller(tree.root());

  // The first update measures since the system started.
  controller.update(1);
  // Against a baseline of zero the 10000 ticks are 1000 user, 500 system and 8500 idle: 10, 5 and
  // 85 percent. CPU_T is user plus system, 15.
  EXPECT_DOUBLE_EQ(controller.cpuUser(), 10);
  EXPECT_DOUBLE_EQ(controller.cpuSystem(), 5);
  EXPECT_DOUBLE_EQ(controller.cpuIdle(), 85);
  EXPECT_DOUBLE_EQ(value(controller, "CPU_T"), 15);

  struct Step {
    const char* what;
    Ticks delta;  // added to every counter (a negative step is written as a smaller counter)
    // Ticks is unsigned and can't hold a negative step, so the amount by which the user counter
    // goes back has a field of its own.
    int64_t userBack;
    double user, system, idle, total;
    // The ticks the shares are divided by. Nice ticks are part of it and steal ticks are not: in
    // the nice case 10 + 20 + 10 + 60 = 100, so user, system and idle add up to only 80 percent.
    uint64_t ticks;
  } steps[] = {
      {"plain", {30, 0, 20, 150}, 0, 15, 10, 75, 25, 200},
      {"nice counts only in the total", {10, 20, 10, 60}, 0, 10, 10, 60, 20, 100},
      {"no tick passed", {}, 0, 0, 0, 0, 0, 0},
      {"irq and softirq are system time, iowait idle time", {0, 0, 10, 60, 20, 5, 5}, 0, 0, 20, 80, 20, 100},
      {"a counter that went back counts 0", {0, 0, 50, 50}, 10, 0, 50, 50, 50, 100},
      {"steal time is in no share", {40, 0, 0, 60, 0, 0, 0, 100}, 0, 40, 0, 60, 40, 100},
  };
  for (auto& s : steps) {
    // The counters run on from row to row, so each row is measured against the one before. In the
    // row that goes back, user falls by 10 and counts 0, which leaves 50 system and 50 idle ticks
    // of 100.
    t.user = t.user + s.delta.user - s.userBack;
    t.nice += s.delta.nice;
    t.system += s.delta.system;
    t.idle += s.delta.idle;
    t.iowait += s.delta.iowait;
    t.irq += s.delta.irq;
    t.softirq += s.delta.softirq;
    t.steal += s.delta.steal;
    writeStat(tree, t);
    controller.update(1);
    EXPECT_DOUBLE_EQ(controller.cpuUser(), s.user) << s.what;
    EXPECT_DOUBLE_EQ(controller.cpuSystem(), s.system) << s.what;
    EXPECT_DOUBLE_EQ(controller.cpuIdle(), s.idle) << s.what;
    EXPECT_DOUBLE_EQ(controller.totalCpuUsage(), s.total) << s.what;
    EXPECT_EQ(controller.totalCpuTicks(), s.ticks) << s.what;
    EXPECT_DOUBLE_EQ(value(controller, "CPU_T"), s.total) << s.what;
    EXPECT_DOUBLE_EQ(value(controller, "CPU_U"), s.user) << s.what;
    EXPECT_DOUBLE_EQ(value(controller, "CPU_S"), s.system) << s.what;
  }

  // Without /proc/stat every share is 0 and published; the next reading
  // measures since the system started again.
  tree.remove("proc/stat");
  controller.update(1);
  EXPECT_EQ(controller.totalCpuTicks(), 0u);
  EXPECT_DOUBLE_EQ(value(controller, "CPU_T"), 0);
  // Reads the newest history entry, since value() would give 0 for a missing value too.
  EXPECT_EQ(controller.store().history("CPU_T")->back().doubleValue(), 0);
  // These counters are all lower than or equal to the earlier ones. Against the old baseline
  // nothing would have gone forward; 10 and 80 percent come out only if the failed reading cleared
  // it.
  writeStat(tree, {100, 0, 100, 800});
  controller.update(1);
  EXPECT_DOUBLE_EQ(controller.cpuUser(), 10);
  EXPECT_DOUBLE_EQ(controller.cpuIdle(), 80);
}

TEST(ProcessorController, ShareTexts) {
  // The expected texts depend on the locale's decimal point.
  platform::ScopedLocale locale("en_US");
  FixtureTree tree(kernel_fixtures::machine());
  // All counters start at 0, so the next reading is the whole difference: 50 busy ticks of 200 are
  // 25 percent, written without the unused decimals.
  writeStat(tree, {});
  ProcessorController controller(tree.root());
  controller.update(1);
  writeStat(tree, {30, 0, 20, 150});
  controller.update(1);
  EXPECT_EQ(controller.store().stringValue("CPU_T"), "25 %");
  // Another 25 user and 175 idle ticks: 25 of 200 is 12.5 percent.
  writeStat(tree, {30 + 25, 0, 20, 150 + 175});
  controller.update(1);
  EXPECT_EQ(controller.store().stringValue("CPU_U"), "12.5 %");
}

TEST(ProcessorController, TaskAndThreadCounts) {
  FixtureTree tree(kernel_fixtures::machine());
  ProcessorController controller(tree.root());
  // The returned request has to stay alive for the whole test; releasing it would end the counting
  // of tasks.
  auto request = controller.requestTasks();
  controller.update(1);
  EXPECT_EQ(controller.tasks(), 4);  // the captured processes, the zombie included
  EXPECT_EQ(controller.threads(), 240);
  EXPECT_EQ(controller.valueOrZero<int32_t>("TASKS"), 4);
  EXPECT_EQ(controller.valueOrZero<int32_t>("THREADS"), 240);

  // The thread count is the number after the slash, 250 here.
  tree.write("proc/loadavg", "0.00 0.01 0.05 1/250 99\n");
  controller.update(1);
  EXPECT_EQ(controller.threads(), 250);

  // Unreadable sources keep the previous counts, which are published again.
  tree.remove("proc");
  controller.update(1);
  EXPECT_EQ(controller.tasks(), 4);
  EXPECT_EQ(controller.threads(), 250);
  auto history = controller.store().history("THREADS");
  EXPECT_EQ(history->back().intValue(), 250);
  // The last two entries are both 250, one from the good reading and one from the failed update,
  // so a failure adds an entry rather than leaving a gap.
  EXPECT_EQ((*history)[history->size() - 2].intValue(), 250);
}

TEST(ProcessorController, TasksAreCountedOnlyWhileRequested) {
  FixtureTree tree(kernel_fixtures::machine());
  ProcessorController controller(tree.root());
  // Set up after the controller, so a listing made during construction can't be taken for one made
  // by an update.
  ListingWatch watch(tree.root() + "/proc");
  // Without a working watch each EXPECT_FALSE on listed() would pass without having tested
  // anything.
  ASSERT_TRUE(watch.watching());

  // Nobody asks: no update lists /proc, "TASKS" has no value; threads come all the same.
  controller.update(1);
  controller.update(1);
  EXPECT_FALSE(watch.listed());
  EXPECT_FALSE(controller.countingTasks());
  EXPECT_EQ(controller.store().stringValue("TASKS"), "-");
  EXPECT_EQ(controller.valueOrZero<int32_t>("THREADS"), 240);

  // The first request counts and publishes at once, a second one lists nothing.
  auto first = controller.requestTasks();
  EXPECT_TRUE(watch.listed());
  EXPECT_EQ(controller.valueOrZero<int32_t>("TASKS"), 4);
  EXPECT_EQ(controller.store().history("TASKS")->back().intValue(), 4);
  auto second = controller.requestTasks();
  EXPECT_FALSE(watch.listed());

  // Requested: every update counts.
  tree.write("proc/4242/stat", "4242 (new) S 1 4242 4242 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 500 1000 10 0 0\n");
  controller.update(1);
  // The check also clears the events, so the next one speaks for the next update alone.
  EXPECT_TRUE(watch.listed());
  EXPECT_EQ(controller.valueOrZero<int32_t>("TASKS"), 5);

  // With one of two released it still counts; with the last, the count and
  // its history stay as they were and /proc is not listed.
  first.reset();
  tree.remove("proc/4242");
  controller.update(1);
  EXPECT_TRUE(watch.listed());
  EXPECT_EQ(controller.valueOrZero<int32_t>("TASKS"), 4);
  second.reset();
  // The tree now holds five processes while the published count is 4, so any count made without a
  // request would show.
  tree.write("proc/4243/stat", "4243 (new) S 1 4243 4243 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 500 1000 10 0 0\n");
  auto history = controller.store().history("TASKS");
  controller.update(1);
  EXPECT_FALSE(watch.listed());
  EXPECT_EQ(controller.valueOrZero<int32_t>("TASKS"), 4);
  EXPECT_EQ(controller.store().history("TASKS"), history);

  // Asked again, the new count at once.
  auto again = controller.requestTasks();
  EXPECT_EQ(controller.valueOrZero<int32_t>("TASKS"), 5);
}

TEST(ProcessorController, CoreLoadsByProcessor) {
  FixtureTree tree(kernel_fixtures::machine());
  std::vector<std::pair<int, Ticks>> cpus = eightProcessors();
  // The total line stays at zero throughout: the load of a core comes from its own cpuN line.
  writeStat(tree, {}, cpus);
  ProcessorController controller(tree.root());
  controller.update(1);
  ASSERT_EQ(controller.cores().size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(controller.cores()[i]->cpuId, static_cast<int64_t>(i));
    EXPECT_FLOAT_EQ(controller.cores()[i]->usage.floatValue(), 0.2f);  // since boot
    EXPECT_FALSE(controller.cores()[i]->isAppleSilicon);
    EXPECT_FALSE(controller.cores()[i]->isFirestorm.has_value());
  }
  // Copied, because the next update replaces the records.
  auto firstId = controller.cores()[0]->id;

  cpus[0].second.user += 50;  // half busy
  cpus[0].second.idle += 50;
  // Nice ticks count as busy for a core, 30 of 30, although the overall CPU_T leaves them out.
  cpus[1].second.nice += 30;  // fully busy at low priority
  cpus[2].second.irq += 10;   // interrupts count as system time
  // Iowait counts as idle, so cpu2 has 10 busy ticks of 40, a load of 0.25.
  cpus[2].second.iowait += 30;
  // cpu3 to cpu7: no tick at all, no load.
  writeStat(tree, {}, cpus);
  controller.update(1);
  ASSERT_EQ(controller.cores().size(), 8u);
  EXPECT_NE(controller.cores()[0]->id, firstId);  // new records every update
  EXPECT_FLOAT_EQ(controller.cores()[0]->usage.floatValue(), 0.5f);
  EXPECT_FLOAT_EQ(controller.cores()[1]->usage.floatValue(), 1.0f);
  EXPECT_FLOAT_EQ(controller.cores()[2]->usage.floatValue(), 0.25f);
  // With no ticks between the readings there is nothing to divide by; the load must be 0 and not
  // NaN.
  for (size_t i = 3; i < 8; ++i) EXPECT_EQ(controller.cores()[i]->usage.doubleValue(), 0.0) << i;

  // A failed reading keeps the previous counters for the next update.
  tree.remove("proc/stat");
  controller.update(1);
  EXPECT_EQ(controller.cores()[0]->usage.doubleValue(), 0.0);
  // Measured from the counters before the failure, this is 30 busy ticks of 40, or 0.75. Had the
  // failure cleared them, as it does for the total shares, the load since boot would come out, 280
  // of 1140 or about 0.25.
  cpus[0].second.user += 30;
  cpus[0].second.idle += 10;
  writeStat(tree, {}, cpus);
  controller.update(1);
  EXPECT_FLOAT_EQ(controller.cores()[0]->usage.floatValue(), 0.75f);

  // Offline processors have no counters and keep usage 0.
  cpus.resize(4);
  writeStat(tree, {}, cpus);
  controller.update(1);
  EXPECT_EQ(controller.cores()[6]->usage.doubleValue(), 0.0);
}

TEST(ProcessorController, ProcessorsDiscoveredAgainOnlyWhenTheOnlineSetChanges) {
  FixtureTree tree(kernel_fixtures::machine());
  std::vector<std::pair<int, Ticks>> cpus = eightProcessors();
  writeStat(tree, {}, cpus);
  ProcessorController controller(tree.root());
  controller.update(1);
  ASSERT_EQ(controller.cores().size(), 8u);
  EXPECT_FALSE(controller.cores()[0]->clockFrequency.has_value());

  // sysfs is not read again while the same processors are counted.
  tree.write("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3000000\n");
  tree.write("sys/devices/system/cpu/online", "0-3\n");
  controller.update(1);
  EXPECT_FALSE(controller.cores()[0]->clockFrequency.has_value());
  EXPECT_EQ(controller.numberOfCpus(), 8);

  // Four processors went offline: discovered again, with the online count.
  cpus.resize(4);
  writeStat(tree, {}, cpus);
  controller.update(1);
  // Offline processors keep their record, so there are still eight cores although only four are
  // counted as online.
  ASSERT_EQ(controller.cores().size(), 8u);
  ASSERT_TRUE(controller.cores()[0]->clockFrequency.has_value());
  // cpuinfo_max_freq is in kHz: 3000000 becomes 3,000,000,000 Hz.
  EXPECT_EQ(controller.cores()[0]->clockFrequency->unsignedLongLongValue(), 3'000'000'000u);
  EXPECT_EQ(controller.numberOfCpus(), 4);
  EXPECT_EQ(controller.systemInfo().cpuCount, 4);

  // An unreadable /proc/stat is no change of the processors.
  tree.remove("proc/stat");
  // The online list now says eight, so a discovery set off by the missing stat file would show as
  // 8 instead of 4.
  tree.write("sys/devices/system/cpu/online", "0-7\n");
  controller.update(1);
  EXPECT_EQ(controller.numberOfCpus(), 4);
  EXPECT_EQ(controller.cores().size(), 8u);
}

TEST(ProcessorController, TasksFromTheWalkWhileSampling) {
  FixtureTree tree(kernel_fixtures::machine());
  ProcessorController controller(tree.root());
  controller.setCollectProcessInformation(true);
  // No requestTasks here: with collection switched on, a request for processes is enough to have
  // the tasks counted, from the same walk.
  auto request = controller.requestProcesses();
  controller.update(1);
  EXPECT_TRUE(controller.countingTasks());
  EXPECT_EQ(controller.tasks(), 4);  // every listed process, the zombie too
  EXPECT_EQ(controller.valueOrZero<int32_t>("TASKS"), 4);
  EXPECT_EQ(controller.processes().size(), 3u);
}

TEST(ProcessorController, DeviceTreeProcessors) {
  FixtureTree tree(kernel_fixtures::deviceTree());
  // Processor numbers need not be consecutive. The loads are 10 of 40, 20 of 40 and 30 of 40
  // ticks.
  writeStat(tree, {}, {{0, {10, 0, 0, 30}}, {1, {20, 0, 0, 20}}, {10, {30, 0, 0, 10}}});
  ProcessorController controller(tree.root());
  EXPECT_EQ(controller.numberOfCpus(), 3);
  controller.update(1);
  auto& cores = controller.cores();
  ASSERT_EQ(cores.size(), 3u);
  EXPECT_EQ(cores[0]->isIcestorm, true);
  // A kind that does not apply is left empty, not set to false, and a core of neither kind has
  // both empty.
  EXPECT_FALSE(cores[0]->isFirestorm.has_value());
  EXPECT_EQ(cores[1]->isFirestorm, true);
  EXPECT_FALSE(cores[1]->isIcestorm.has_value());
  EXPECT_FALSE(cores[2]->isFirestorm.has_value());
  EXPECT_FALSE(cores[2]->isIcestorm.has_value());
  EXPECT_EQ(cores[0]->clockFrequency->unsignedLongLongValue(), 0x7a120000u);
  // Above the 32-bit range, so this and the next value would be cut off if read as unsigned int.
  EXPECT_EQ(cores[1]->clockFrequency->unsignedLongLongValue(), 5'000'000'000u);
  EXPECT_EQ(cores[2]->clockFrequency->unsignedLongLongValue(), 4'700'000'000u);
  EXPECT_EQ(cores[1]->busFrequency->unsignedIntValue(), 100'000'000u);
  EXPECT_EQ(cores[0]->timebaseFrequency->unsignedIntValue(), 24'000'000u);
  EXPECT_FALSE(cores[2]->timebaseFrequency.has_value());
  // cpu10 is matched with its own counters, not with the third line's position.
  EXPECT_FLOAT_EQ(cores[0]->usage.floatValue(), 0.25f);
  EXPECT_FLOAT_EQ(cores[1]->usage.floatValue(), 0.5f);
  EXPECT_FLOAT_EQ(cores[2]->usage.floatValue(), 0.75f);
}

TEST(SystemFacts, RegistryNumbersAndCoreKinds) {
  // Property bytes are little-endian: 34 12 is 0x1234, or 4660. An empty property is 0 while an
  // absent one has no value, and of five bytes only the first four count. The explicit lengths
  // keep the zero bytes in the strings.
  struct NumberCase {
    std::optional<std::string> bytes;
    std::optional<uint64_t> value;
  } numbers[] = {
      {std::string("\x00\x10\x5e\x5f\x00\x00\x00\x00", 8), 1'600'000'000u},
      {std::string("\x34\x12", 2), 4660u},
      {std::string(), 0u},
      {std::nullopt, std::nullopt},
      {std::string("\x00\xf2\x05\x2a\x01\x00\x00\x00", 8), 5'000'000'000u},
      {std::string("\x01\x02\x03\x04\x05", 5), 0x04030201u},
  };
  for (auto& c : numbers) {
    auto number = IOKitHelper::number(c.bytes);
    ASSERT_EQ(number.has_value(), c.value.has_value());
    if (number) {
      EXPECT_EQ(number->unsignedLongLongValue(), *c.value);
    }
  }

  // The match ignores case, and firestorm wins when both names occur. A text with a byte that is
  // not valid UTF-8 gives no kind. That literal is split because the f of the name would otherwise
  // be read as part of the hex escape.
  struct KindCase {
    std::optional<std::string> compatible;
    std::optional<bool> firestorm, icestorm;
  } kinds[] = {
      {std::string("apple,firestorm\0apple,arm-cpu\0", 30), true, std::nullopt},
      {std::string("Apple,IceStorm"), std::nullopt, true},
      {std::string("apple,firestorm-icestorm"), true, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
      {std::string("apple,\xff"
                   "firestorm"),
       std::nullopt, std::nullopt},
      {std::string("arm,cortex-a53"), std::nullopt, std::nullopt},
  };
  for (auto& c : kinds) {
    FixtureTree tree;
    tree.write("sys/devices/system/cpu/cpu0/topology/core_id", "0\n");
    if (c.compatible) {
      tree.write("sys/firmware/devicetree/base/cpus/cpu@0/compatible", *c.compatible);
      // A relative link stays inside the tree wherever its root lies; an absolute one would lead
      // to the real /sys.
      std::filesystem::create_directory_symlink("../../../../firmware/devicetree/base/cpus/cpu@0",
                                                tree.root() + "/sys/devices/system/cpu/cpu0/of_node");
    }
    // The flag passed here ends up on each core as isAppleSilicon, independent of the kind, so
    // even the cortex case expects true.
    auto cores = discoverProcessors(platform::kernel::ProcessorRegistry(tree.root()), true);
    ASSERT_EQ(cores.size(), 1u);
    EXPECT_EQ(cores[0]->isFirestorm, c.firestorm);
    EXPECT_EQ(cores[0]->isIcestorm, c.icestorm);
    EXPECT_TRUE(cores[0]->isAppleSilicon);
    EXPECT_EQ(cores[0]->usage.doubleValue(), 0.0);
    EXPECT_EQ(*cores[0], *cores[0]);
  }

  std::string apple("apple,j293\0apple,t8103\0", 23);
  // Both conditions must hold: an ARM machine name and an apple entry in the compatible list. The
  // next lines take away one at a time.
  EXPECT_TRUE(System::isAppleSilicon("arm64", apple));
  EXPECT_TRUE(System::isAppleSilicon("aarch64", apple));
  EXPECT_FALSE(System::isAppleSilicon("x86_64", apple));
  EXPECT_FALSE(System::isAppleSilicon("aarch64", std::string("raspberrypi,4-model-b\0brcm,bcm2711\0", 35)));
  EXPECT_FALSE(System::isAppleSilicon("aarch64", std::nullopt));
  EXPECT_FALSE(System::isAppleSilicon(kernel_fixtures::machine()));

  // Two cores built with defaults are still unequal, whereas a core equals itself. The id has the
  // length of a UUID in text form.
  ProcessorCore a, b;
  EXPECT_FALSE(a == b);
  EXPECT_EQ(a.id.size(), 36u);
}
