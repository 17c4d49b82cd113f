#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Baselith/Foundation/Version.h"

using Baselith::Version;

TEST(Version, OrdersByTheNumericValueOfDigitRuns) {
  struct Case {
    const char* a;
    const char* b;
    int order;  // -1: a < b, 0: same, 1: a > b
  };
  const Case cases[] = {
      {"1.10", "1.9", 1},
      {"2.0", "1.99", 1},
      {"1.2.1", "1.2", 1},
      {"1.2", "1.2.0", -1},
      {"1.2", "1.2", 0},
      {"0.0.0", "1.0.0", -1},
      {"0.0.0", "0.0.1", -1},
      {"0.0.0", "10", -1},
      {"", "0", -1},
      {"", "", 0},
      {"1.01", "1.1", 0},  // leading zeros do not count
      {"1.002", "1.10", -1},
      {"10", "9", 1},
      {"1.9a", "1.9b", -1},
      {"1.9b", "1.10a", -1},
      {"1.0-beta", "1.0", 1},  // the longer text is the greater
      {"1.0", "1.0.", -1},
      {"v2", "v10", -1},
      {"a", "1", 1},  // a letter against a digit compares by character code
      {"1.0", "1,0", 1},
      // Runs longer than any integer type still compare by value.
      {"1.99999999999999999999999", "1.100000000000000000000000", -1},
      {"18446744073709551616", "18446744073709551615", 1},
  };
  for (const auto& c : cases) {
    Version a(c.a), b(c.b);
    EXPECT_EQ(Version::lessThan(a, b), c.order < 0) << c.a << " vs " << c.b;
    EXPECT_EQ(Version::greaterThan(a, b), c.order > 0) << c.a << " vs " << c.b;
    EXPECT_EQ(Version::equals(a, b), c.order == 0) << c.a << " vs " << c.b;
    // The mirrored comparison and the derived operators agree.
    EXPECT_EQ(Version::greaterThan(b, a), c.order < 0) << c.a << " vs " << c.b;
    EXPECT_EQ(a <= b, c.order <= 0) << c.a << " vs " << c.b;
    EXPECT_EQ(a >= b, c.order >= 0) << c.a << " vs " << c.b;
  }
}

TEST(Version, KeepsItsTextAndSorts) {
  Version v("3.1.4");
  EXPECT_EQ(v.description(), "3.1.4");
  v.string = "3.2";
  EXPECT_EQ(v.description(), "3.2");

  std::vector<Version> versions{Version("1.10"), Version("1.2"), Version("0.0.0"), Version("1.9"), Version("")};
  std::sort(versions.begin(), versions.end());
  std::vector<std::string> sorted;
  for (const auto& x : versions) sorted.push_back(x.string);
  EXPECT_EQ(sorted, (std::vector<std::string>{"", "0.0.0", "1.2", "1.9", "1.10"}));
}
