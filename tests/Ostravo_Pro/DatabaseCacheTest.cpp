/*
 * Exercises the in-memory traffic table alone, with no file behind it. Additions to a day pile up,
 * a set overwrites, and the day, month and interface sums are answered from the entries. Each test
 * builds what it needs, so nothing passes between them.
 */
#include <gtest/gtest.h>

#include "Ostravo_Pro/Database/DatabaseCache.h"

using namespace Ostravo;

namespace {

TEST(DatabaseCache, AddAccumulatesAndSetReplaces) {
  DatabaseCache cache;
  cache.add("en0", 7, 3, 2024, 100, 10);
  cache.add("en0", 7, 3, 2024, 50, 5);
  EXPECT_EQ(cache.dayTotal("en0", 7, 3, 2024), (TrafficTotals{150, 15}));
  cache.set("en0", 7, 3, 2024, 0, 0);  // a deleted day stays as an entry of zeros
  EXPECT_EQ(cache.data().size(), 1u);
  EXPECT_EQ(cache.dayTotal("en0", 7, 3, 2024), (TrafficTotals{0, 0}));
  cache.add("en0", 7, 3, 2024, 1, 2);
  EXPECT_EQ(cache.dayTotal("en0", 7, 3, 2024), (TrafficTotals{1, 2}));
  // A day or an interface without an entry answers zeros; the caller need not ask first whether
  // one exists.
  EXPECT_EQ(cache.dayTotal("en0", 8, 3, 2024), (TrafficTotals{0, 0}));
  EXPECT_EQ(cache.total("wlan0"), (TrafficTotals{0, 0}));
}

TEST(DatabaseCache, TotalsSumTheMatchingDaysOnly) {
  DatabaseCache cache;
  cache.add("en0", 1, 11, 2024, 1, 10);
  cache.add("en0", 11, 1, 2024, 2, 20);  // another key than 1 November
  cache.add("en0", 30, 11, 2024, 4, 40);
  cache.add("en0", 1, 11, 2023, 8, 80);   // a year earlier
  cache.add("en01", 1, 11, 2024, 16, 0);  // another interface
  EXPECT_EQ(cache.data().size(), 5u);
  // The two November days of 2024 give 1 + 4 = 5. Each download is another power of two, so a day
  // wrongly included shows in the sum.
  EXPECT_EQ(cache.monthTotal("en0", 11, 2024), (TrafficTotals{5, 50}));
  EXPECT_EQ(cache.monthTotal("en0", 1, 2024), (TrafficTotals{2, 20}));
  EXPECT_EQ(cache.total("en0"), (TrafficTotals{15, 150}));
  EXPECT_EQ(cache.total("en01"), (TrafficTotals{16, 0}));
}

TEST(DatabaseCache, KeyText) {
  EXPECT_EQ((CacheData{"en0", 7, 3, 2024}.key()), "en0::7.3.2024");
  EXPECT_NE((CacheData{"en0", 1, 11, 2024}.key()), (CacheData{"en0", 11, 1, 2024}.key()));
}

TEST(DatabaseCache, SumsSaturateInsteadOfWrapping) {
  DatabaseCache cache;
  cache.add("en0", 1, 1, 2024, UINT64_MAX - 1, 5);
  cache.add("en0", 1, 1, 2024, 10, 5);
  cache.add("en0", 2, 1, 2024, 10, 0);
  EXPECT_EQ(cache.dayTotal("en0", 1, 1, 2024), (TrafficTotals{UINT64_MAX, 10}));
  // Adding the second day's 10 must saturate too.
  EXPECT_EQ(cache.monthTotal("en0", 1, 2024).download, UINT64_MAX);
  EXPECT_EQ(cache.total("en0").download, UINT64_MAX);
}

}  // namespace
