/*
 * Covers the helpers that thin out and slice data series, plus the stack. Line simplification is
 * tested on points first and then through simplified, which takes and returns plain values. The
 * remaining tests fix the edge cases of the array helpers: odd sizes, negative steps, missing
 * files and storage that must be released.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "Baselith/DataProvider/ArrayHelpers.h"
#include "Baselith/DataProvider/RamerDouglasPeucker.h"
#include "Baselith/DataProvider/Stack.h"

using namespace Baselith;

TEST(RamerDouglasPeucker, KeepsEndsAndFarPoints) {
  using P = std::vector<Point>;
  EXPECT_EQ(RamerDouglasPeucker::simplify({}, 1), P{});
  EXPECT_EQ(RamerDouglasPeucker::simplify({{1, 2}}, 1), (P{{1, 2}}));
  // A negative or NaN epsilon gives an empty result, even for a single point that would otherwise
  // be returned as it is.
  EXPECT_EQ(RamerDouglasPeucker::simplify({{1, 2}}, -1), P{});
  EXPECT_EQ(RamerDouglasPeucker::simplify({{1, 2}}, NAN), P{});
  EXPECT_EQ(RamerDouglasPeucker::simplify({{0, 0}, {5, 5}}, 1), (P{{0, 0}, {5, 5}}));
  // Inner points on the line have distance 0, which is not greater than an epsilon of 0, so only
  // the ends remain.
  EXPECT_EQ(RamerDouglasPeucker::simplify({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0), (P{{0, 0}, {3, 3}}));
  // The middle point lies 5 from the line: kept for epsilon 1, dropped for 5 (strictly greater).
  EXPECT_EQ(RamerDouglasPeucker::simplify({{0, 0}, {1, 5}, {2, 0}}, 1), (P{{0, 0}, {1, 5}, {2, 0}}));
  EXPECT_EQ(RamerDouglasPeucker::simplify({{0, 0}, {1, 5}, {2, 0}}, 5), (P{{0, 0}, {2, 0}}));
  // Two inner points equally far: the split is at the earlier one, and the
  // later one then lies close to the line of the second half.
  EXPECT_EQ(RamerDouglasPeucker::simplify({{0, 0}, {1, 3}, {2, 3}, {3, 0}}, 1), (P{{0, 0}, {1, 3}, {3, 0}}));
  // Both peaks lie 3 from the base line, below 3.5, so there is no split and everything between
  // the ends goes.
  EXPECT_EQ(RamerDouglasPeucker::simplify({{0, 0}, {1, 3}, {2, 0}, {3, 3}, {4, 0}}, 3.5), (P{{0, 0}, {4, 0}}));
  // A closed outline: the ends coincide, so no inner point is kept.
  EXPECT_EQ(RamerDouglasPeucker::simplify({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 1), (P{{0, 0}, {0, 0}}));
}

TEST(Point, DescriptionAlwaysShowsAFraction) {
  EXPECT_EQ(Point(1, 0.5).description(), "(1.0, 0.5)");
  EXPECT_EQ(Point().description(), "(0.0, 0.0)");
  // Whole numbers gain ".0", but a number written with an exponent is left as it is.
  EXPECT_EQ(Point(-2.25, 1e300).description(), "(-2.25, 1e+300)");
}

TEST(ArrayHelpers, SimplifiedSeries) {
  // Only values come back, not their positions. The spike of 10 survives with one value on either
  // side, and a flat series shrinks to its two ends.
  EXPECT_EQ(simplified(std::vector<std::int64_t>{0, 0, 10, 0, 0}), (std::vector<std::int64_t>{0, 10, 0}));
  EXPECT_EQ(simplified(std::vector<double>{3, 3, 3, 3}), (std::vector<double>{3, 3}));
  EXPECT_TRUE(simplified(std::vector<std::int64_t>{}).empty());
  // The very top of the range comes back held inside it.
  const auto top = std::numeric_limits<std::int64_t>::max();
  // As a double the largest int64 rounds up to 2^63, one past the range, so an unchecked cast back
  // would be undefined.
  EXPECT_EQ(simplified(std::vector<std::int64_t>{top}), (std::vector<std::int64_t>{top}));
}

TEST(ArrayHelpers, DoubleValuesGoThroughSinglePrecision) {
  using platform::Number;
  EXPECT_TRUE(doubleValues({}).empty());
  EXPECT_EQ(doubleValues({Number::fromInt(3)}), std::vector<double>{3.0});
  // A float has 24 significant bits, so 16777217 rounds to 16777216, and 0.1 comes back as the
  // nearest float, widened.
  EXPECT_EQ(doubleValues({Number::fromInt((1 << 24) + 1), Number::fromDouble(0.1)}),
            (std::vector<double>{16777216.0, static_cast<double>(0.1f)}));
}

TEST(ArrayHelpers, ChunkedEveryNthAndRemoveFirst) {
  const std::vector<int> seven{1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(chunked(seven, 3), (std::vector<std::vector<int>>{{1, 2, 3}, {4, 5, 6}, {7}}));
  EXPECT_EQ(chunked(std::vector<int>{1, 2, 3, 4, 5}, 2), (std::vector<std::vector<int>>{{1, 2}, {3, 4}, {5}}));
  EXPECT_EQ(chunked(seven, 100), (std::vector<std::vector<int>>{seven}));
  // With the largest possible size, adding it to a start index would overflow; the result must
  // still be one chunk.
  EXPECT_EQ(chunked(seven, std::numeric_limits<std::int64_t>::max()).size(), 1u);
  EXPECT_TRUE(chunked(seven, -1).empty());
  EXPECT_TRUE(chunked(seven, 0).empty());
  EXPECT_TRUE(chunked(std::vector<int>{}, 2).empty());

  // Starts with the first element, so a step of 3 takes indices 0, 3 and 6.
  EXPECT_EQ(everyNth(seven, 3), (std::vector<int>{1, 4, 7}));
  // The sign of the step is ignored, so -2 acts as 2, while a step of 0 selects nothing.
  EXPECT_EQ(everyNth(seven, -2), (std::vector<int>{1, 3, 5, 7}));
  EXPECT_EQ(everyNth(seven, 1), seven);
  EXPECT_EQ(everyNth(seven, -1), seven);
  EXPECT_TRUE(everyNth(seven, 0).empty());
  EXPECT_TRUE(everyNth(std::vector<int>{}, 2).empty());

  std::vector<int> values{1, 2, 3, 2};
  // Only the 2 at index 1 goes; the later one stays. A value that is not found leaves the vector
  // unchanged.
  removeFirstOccurrence(values, 2);
  EXPECT_EQ(values, (std::vector<int>{1, 3, 2}));
  removeFirstOccurrence(values, 9);
  EXPECT_EQ(values, (std::vector<int>{1, 3, 2}));
}

TEST(ArrayHelpers, NewestByModificationDate) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("baselith_newest_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto touch = [&](const char* name, int secondsAgo) {
    fs::path file = dir / name;
    std::ofstream(file) << name;
    // Set after writing, since writing would move the modification time back to now.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
    return file;
  };
  auto old = touch("old", 100);
  auto recent = touch("recent", 10);
  auto alsoRecent = dir / "also_recent";
  fs::copy_file(recent, alsoRecent);
  // A copy need not keep the source's time, so it is set explicitly to produce an exact tie.
  fs::last_write_time(alsoRecent, fs::last_write_time(recent));
  const fs::path missing = dir / "missing";

  EXPECT_EQ(newestByModificationDate({old, recent, missing}), recent);
  EXPECT_EQ(newestByModificationDate({old, alsoRecent, recent}), alsoRecent);  // equal times: list order
  // When no file has a readable time the first entry is still returned; only an empty list gives
  // no result.
  EXPECT_EQ(newestByModificationDate({missing, dir / "gone"}), missing);
  EXPECT_FALSE(newestByModificationDate({}));
  fs::remove_all(dir);
}

namespace {
struct FakeLayer {
  // Points to a counter outside the layer, so the count can be read after the layers are gone.
  int* removed;
  void removeFromSuperlayer() { ++*removed; }
};
}  // namespace

TEST(ArrayHelpers, RemoveAllLayersTakesEachDownAndEmpties) {
  int removed = 0;
  std::vector<std::shared_ptr<FakeLayer>> layers;
  for (int i = 0; i < 3; ++i) layers.push_back(std::make_shared<FakeLayer>(FakeLayer{&removed}));
  removeAllLayers(layers);
  EXPECT_EQ(removed, 3);
  EXPECT_TRUE(layers.empty());
  // The storage is given up as well; clearing alone would normally keep the capacity.
  EXPECT_EQ(layers.capacity(), 0u);
}

TEST(Stack, LastInFirstOut) {
  Stack<int> stack;
  EXPECT_TRUE(stack.isEmpty());
  // Popping or peeking at an empty stack gives an empty optional, so callers must check before
  // using the value.
  EXPECT_FALSE(stack.pop());
  EXPECT_FALSE(stack.peek());
  stack.push(1);
  stack.push(2);
  EXPECT_EQ(stack.peek(), 2);
  EXPECT_EQ(stack.count(), 2u);
  EXPECT_EQ(stack.pop(), 2);
  EXPECT_EQ(stack.pop(), 1);
  EXPECT_FALSE(stack.pop());
  EXPECT_EQ(stack.count(), 0u);
  EXPECT_TRUE(stack.isEmpty());
  stack.push(5);
  stack.removeAll();
  EXPECT_TRUE(stack.isEmpty());
  EXPECT_EQ(stack.array.capacity(), 0u);
}
