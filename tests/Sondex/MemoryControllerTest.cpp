/*
 * Checks how the figures in a root folder's proc/meminfo become the values stored under the "M_"
 * keys. The tests use a captured tree, a private tree they write themselves, and the running
 * system. A new controller has its identifiers but no readings; update() fills them and reads the
 * file afresh, so a test can rewrite it between two calls. Used memory is the sum of the active,
 * compressed and wired parts, and the free figure and the used share follow from that sum and the
 * physical size.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Baselith/DataProvider/NumberIdentifier.h"
#include "Sondex/System/MemoryController.h"
#include "tests/Sondex/FixtureTree.h"
#include "tests/platform/kernel/Fixtures.h"

using namespace Sondex;
using testing_support::FixtureTree;

namespace {

constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

// A meminfo text with the given figures in bytes (kB multiples).
std::string meminfo(uint64_t total, uint64_t free, uint64_t active, uint64_t inactive, uint64_t zswap,
                    uint64_t unevictable, uint64_t kernelStack, uint64_t pageTables, uint64_t unreclaimable) {
  // The text puts Unevictable before Zswap and SUnreclaim before KernelStack, unlike the
  // parameters, so the arguments follow the text's order. MemAvailable repeats the free figure.
  return fmt::format(
      "MemTotal: {} kB\nMemFree: {} kB\nMemAvailable: {} kB\nActive: {} kB\nInactive: {} kB\n"
      "Unevictable: {} kB\nZswap: {} kB\nSUnreclaim: {} kB\nKernelStack: {} kB\nPageTables: {} kB\n",
      total / 1024, free / 1024, free / 1024, active / 1024, inactive / 1024, unevictable / 1024, zswap / 1024,
      unreclaimable / 1024, kernelStack / 1024, pageTables / 1024);
}

}  // namespace

TEST(MemoryController, AfterCreation) {
  MemoryController controller(kernel_fixtures::machine());
  auto& store = controller.store();
  for (const char* key : {"M_A", "M_C", "M_I", "M_W", "M_T", "M_F"}) {
    auto identifier = store.typedIdentifier<Baselith::NumberIdentifier>(key);
    ASSERT_NE(identifier, nullptr) << key;
    // No value is different from zero here: a reader can tell that nothing has been measured yet.
    EXPECT_FALSE(identifier->rawValue().has_value()) << key;
    EXPECT_EQ(identifier->value().category(), Baselith::IdentifierCategory::size);
    EXPECT_EQ(identifier->icon()->name(), "memorychip");
  }
  EXPECT_EQ(store.typedIdentifier<Baselith::NumberIdentifier>("M_T")->name(), "Used Memory");
  EXPECT_EQ(controller.valueOrZero<double>("M_U"), 0.0);
  // valueOrZero also gives 0 for a missing value, so this shows that "M_U" really starts with one.
  EXPECT_TRUE(store.rawValue("M_U").has_value());
  EXPECT_EQ(store.min("M_U")->doubleValue(), 0.0);
  EXPECT_EQ(store.max("M_U")->doubleValue(), 1.0);
  // The page size is that of the running system, even with a captured tree as root.
  EXPECT_EQ(controller.pageSize(), static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)));
}

TEST(MemoryController, PublishesTheLinuxFigures) {
  FixtureTree tree;
  // 1 GiB active, 0.5 GiB compressed, 0.5 GiB wired (in four parts) of 8 GiB.
  tree.write("proc/meminfo",
             meminfo(8 * kGiB, 5 * kGiB, kGiB, kGiB / 4, kGiB / 2, kGiB / 8, kGiB / 8, kGiB / 8, kGiB / 8));
  MemoryController controller(tree.root());
  auto statistics = controller.readStatistics();
  EXPECT_EQ(statistics.active, 1.0 * kGiB);
  EXPECT_EQ(statistics.compressed, 0.5 * kGiB);
  // Unevictable, kernel stack, page tables and unreclaimable slab at 1/8 GiB each.
  EXPECT_EQ(statistics.wired, 0.5 * kGiB);
  EXPECT_EQ(statistics.inactive, 0.25 * kGiB);
  EXPECT_EQ(statistics.free, 5.0 * kGiB);

  controller.update(1);
  // 1 + 0.5 + 0.5 = 2 GiB used, which leaves 6 of 8 GiB free and a share of 2/8. The inactive 0.25
  // GiB is in neither sum of used parts.
  EXPECT_EQ(controller.valueOrZero<uint64_t>("M_T"), 2147483648u);
  EXPECT_EQ(controller.valueOrZero<uint64_t>("M_F"), 6442450944u);
  EXPECT_DOUBLE_EQ(controller.valueOrZero<double>("M_U"), 0.25);
  EXPECT_EQ(controller.valueOrZero<double>("M_A"), 1.0 * kGiB);
  EXPECT_EQ(controller.valueOrZero<double>("M_I"), 0.25 * kGiB);
  EXPECT_EQ(controller.store().rawValue("M_T")->kind(), platform::NumberKind::UInt64);
  EXPECT_EQ(controller.store().rawValue("M_A")->kind(), platform::NumberKind::Double);

  // The kernel's own free figure takes no part in "M_F".
  tree.write("proc/meminfo",
             meminfo(8 * kGiB, 1 * kGiB, kGiB, kGiB / 4, kGiB / 2, kGiB / 8, kGiB / 8, kGiB / 8, kGiB / 8));
  controller.update(1);
  EXPECT_EQ(controller.valueOrZero<uint64_t>("M_F"), 6442450944u);

  // More in use than the physical size: nothing free, fully used.
  tree.write("proc/meminfo", meminfo(2 * kGiB, 0, 2 * kGiB, 0, kGiB, 0, 0, 0, 0));
  // 2 GiB active plus 1 GiB compressed is 3 of 2 GiB. Unclamped, the unsigned difference would
  // wrap to a huge free figure and the share would be 1.5.
  controller.update(1);
  EXPECT_EQ(controller.valueOrZero<uint64_t>("M_F"), 0u);
  EXPECT_DOUBLE_EQ(controller.valueOrZero<double>("M_U"), 1.0);
}

TEST(MemoryController, UnreadableStatisticsCountAsNothingUsed) {
  FixtureTree tree;
  // The tree is empty, so there is no meminfo to read. The physical size then comes from sysconf,
  // and all of it counts as free.
  MemoryController controller(tree.root());
  controller.update(1);
  for (const char* key : {"M_A", "M_C", "M_I", "M_W", "M_T", "M_U"}) {
    EXPECT_EQ(controller.valueOrZero<double>(key), 0.0) << key;
  }
  uint64_t physical = static_cast<uint64_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  EXPECT_EQ(controller.valueOrZero<uint64_t>("M_F"), physical);
}

TEST(MemoryController, CapturedAndLiveReadings) {
  MemoryController captured(kernel_fixtures::machine());
  captured.update(1);
  auto used = captured.valueOrZero<uint64_t>("M_T");
  EXPECT_GT(used, 0u);
  // The total is the captured machine's MemTotal, not the size of the machine running the test.
  EXPECT_EQ(used + captured.valueOrZero<uint64_t>("M_F"),
            platform::kernel::MemoryInfoReader(kernel_fixtures::machine()).read()->field("MemTotal"));

  // Live figures change from run to run, so only bounds can be checked.
  MemoryController live;
  live.update(1);
  EXPECT_GT(live.valueOrZero<double>("M_U"), 0.0);
  EXPECT_LT(live.valueOrZero<double>("M_U"), 1.0);
  EXPECT_GT(live.valueOrZero<double>("M_A"), 0.0);
  EXPECT_GT(live.valueOrZero<double>("M_W"), 0.0);
}
