/*
 * Covers the identifiers that pair a key and a name with a current value. Number and string
 * identifiers share one behaviour: each sample is appended to a sliding history that starts filled
 * with zeros, and widens the minimum and maximum seen so far. The value, the history and the
 * extremes are separate state, and much of what is checked is which of them a call leaves alone. A
 * wrapped identifier only points to another key and aborts when asked for a value of its own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "Baselith/DataProvider/NumberIdentifier.h"
#include "Baselith/DataProvider/StringIdentifier.h"
#include "Baselith/DataProvider/WrappedIdentifier.h"
#include "platform/core/Locale.h"

using namespace Baselith;
using platform::Number;

namespace {
// Compares numbers by value only; the number kind is lost here, so the tests check it separately
// where it matters.
std::vector<double> doubles(const std::vector<Number>& numbers) {
  std::vector<double> out;
  for (const auto& n : numbers) out.push_back(n.doubleValue());
  return out;
}
// Builds an expected history, oldest first: leading zeros not yet pushed out, then the samples.
// The two counts add up to the window, as in 57 zeros plus {5, 3, 8} for 60.
std::vector<double> zerosThen(size_t zeros, std::vector<double> tail) {
  std::vector<double> out(zeros, 0.0);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}
// Makes a new object on each call, so comparing pointers shows that an identifier holds the very
// image it was given.
platform::ImageRef anImage() {
  return std::make_shared<platform::Image>("arrow", "<svg/>", platform::Image::Encoding::Svg, 16, 16, true);
}
}  // namespace

// The filler zeros are not samples: minimum and maximum stay empty until a value arrives. They are
// also of kind Int, whereas real samples are stored as Double.
TEST(NumberIdentifier, StartsEmptyWithSixtyIntegerZeros) {
  auto id = NumberIdentifier::make("N_TD_DL");
  EXPECT_EQ(id->identifier(), "N_TD_DL");
  EXPECT_EQ(id->name(), "N_TD_DL");  // the name defaults to the key
  EXPECT_EQ(id->icon(), nullptr);
  EXPECT_EQ(id->historySize(), 60);
  auto history = id->history();
  ASSERT_EQ(history.size(), 60u);
  EXPECT_EQ(history.front().kind(), platform::NumberKind::Int);
  EXPECT_EQ(doubles(history), zerosThen(60, {}));
  EXPECT_FALSE(id->min());
  EXPECT_FALSE(id->max());
  EXPECT_EQ(id->description(), "-");

  auto icon = anImage();
  auto sized = NumberIdentifier::make("K", "Today", {.category = IdentifierCategory::size, .icon = icon});
  EXPECT_EQ(sized->name(), "Today");
  EXPECT_EQ(sized->icon(), icon);
  EXPECT_EQ(sized->value().category(), IdentifierCategory::size);
}

TEST(NumberIdentifier, SamplesMoveTheWindowAndTheExtremes) {
  auto id = NumberIdentifier::make("K");
  id->setValue(Number::fromInt(5));
  EXPECT_EQ(id->rawValue()->kind(), platform::NumberKind::Int);
  // The new sample goes in at the back and the oldest zero drops out, so the length stays 60.
  EXPECT_EQ(doubles(id->history()), zerosThen(59, {5}));
  EXPECT_EQ(id->min()->doubleValue(), 5.0);
  EXPECT_EQ(id->history().back().kind(), platform::NumberKind::Double);  // samples are 64-bit floats

  id->setValue(3);
  id->setValue(std::int64_t{8});
  EXPECT_EQ(doubles(id->history()), zerosThen(57, {5, 3, 8}));
  EXPECT_EQ(id->min()->doubleValue(), 3.0);
  EXPECT_EQ(id->max()->doubleValue(), 8.0);
  EXPECT_EQ(id->description(), "8");

  // No value: the history is one shorter for good; the extremes stay.
  id->setValue(std::optional<std::int32_t>());
  EXPECT_EQ(id->description(), "-");
  EXPECT_EQ(id->history().size(), 59u);
  id->setValue(1.5);
  id->setValue(2.5f);
  // From here on each sample again adds one entry and removes one, so the length stays at 59 and
  // does not grow back to 60.
  EXPECT_EQ(id->history().size(), 59u);
  EXPECT_EQ(id->history().back().doubleValue(), 2.5);
  EXPECT_EQ(id->min()->doubleValue(), 1.5);
  EXPECT_EQ(id->max()->doubleValue(), 8.0);
}

TEST(NumberIdentifier, HistorySizeRefillsAndKeepsExtremes) {
  auto id = NumberIdentifier::make("K");
  id->setValue(4);
  // Changing the size throws the old samples away and refills with zeros, while the current value
  // and the extremes survive.
  id->setHistorySize(10);
  EXPECT_EQ(doubles(id->history()), zerosThen(10, {}));
  EXPECT_EQ(id->max()->doubleValue(), 4.0);
  EXPECT_EQ(id->rawValue()->longLongValue(), 4);

  // Size 0 still keeps the latest sample: after 1 and 2 the history is {2}, because the oldest
  // entry goes out only when there is one to remove.
  id->setHistorySize(0);
  id->setValue(1);
  id->setValue(2);
  EXPECT_EQ(doubles(id->history()), std::vector<double>{2});

  id->setHistorySize(-5);  // a negative size counts as none
  EXPECT_EQ(id->historySize(), 0);
  EXPECT_TRUE(id->history().empty());
}

TEST(NumberIdentifier, SamplesAreTheValueAs64BitFloat) {
  auto id = NumberIdentifier::make("K");
  id->setValue(std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(id->rawValue()->unsignedLongLongValue(), std::numeric_limits<std::uint64_t>::max());
  // 2^64 - 1 has no exact double and rounds to 2^64. Only the history loses precision; the raw
  // value above is still exact.
  EXPECT_EQ(id->history().back().doubleValue(), 18446744073709551616.0);
  id->setValue(0.1f);
  EXPECT_EQ(id->history().back().doubleValue(), static_cast<double>(0.1f));
}

TEST(NumberIdentifier, AddValueSaturatesAndNeedsAFirstValue) {
  auto id = NumberIdentifier::make("K");
  // With no value to add to, the call reports false and does not start from zero.
  EXPECT_FALSE(id->addValue(Number::fromUInt64(5)));
  EXPECT_FALSE(id->rawValue());

  id->setValue(std::uint64_t{1000});
  EXPECT_TRUE(id->addValue(Number::fromUInt64(500)));
  EXPECT_EQ(id->rawValue()->unsignedLongLongValue(), 1500u);
  EXPECT_EQ(id->history().back().doubleValue(), 1500.0);

  id->addValue(Number::fromUInt64(std::numeric_limits<std::uint64_t>::max()));
  EXPECT_EQ(id->rawValue()->unsignedLongLongValue(), std::numeric_limits<std::uint64_t>::max());
  id->setValue(std::int16_t{32000});
  // 32000 + 1000 = 33000 does not fit in 16 bits, so the sum is held at 32767 and stays an Int16.
  id->addValue(makeNumber(std::int16_t{1000}));
  EXPECT_EQ(id->rawValue()->longLongValue(), 32767);
  EXPECT_EQ(id->rawValue()->kind(), platform::NumberKind::Int16);
  // One above the smallest value, so adding -10 passes the lower limit and is held there.
  id->setValue(std::int64_t{std::numeric_limits<std::int64_t>::min() + 1});
  id->addValue(Number::fromInt(-10));
  EXPECT_EQ(id->rawValue()->longLongValue(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(id->rawValue()->kind(), platform::NumberKind::Int);
  id->setValue(0.5);
  id->addValue(Number::fromDouble(0.25));
  EXPECT_EQ(id->rawValue()->doubleValue(), 0.75);
}

TEST(StringIdentifier, TextNumberAndHistory) {
  auto icon = anImage();
  // An empty text is still a text and is shown as "", unlike nullopt in the next identifier, which
  // shows "-".
  StringIdentifier rate("N_S_UL", "Upload", std::string(), icon);
  EXPECT_EQ(rate.description(), "");
  EXPECT_EQ(rate.icon(), icon);
  StringIdentifier empty("K", "Name", std::nullopt);
  EXPECT_EQ(empty.description(), "-");
  EXPECT_FALSE(empty.rawValue());
  EXPECT_EQ(doubles(empty.history()), zerosThen(60, {}));

  rate.setStringWithRawValue("0 B/s", Number::fromUInt64(0));
  EXPECT_EQ(doubles(rate.history()), zerosThen(60, {}));
  // A reported 0 looks just like the filler in the history, but it is a real sample and so sets
  // the minimum.
  EXPECT_EQ(rate.min()->doubleValue(), 0.0);
  rate.setStringWithRawValue("2 KB/s", Number::fromUInt64(2048));
  EXPECT_EQ(rate.description(), "2 KB/s");
  EXPECT_EQ(rate.history().size(), 60u);
  EXPECT_EQ(rate.history().back().doubleValue(), 2048.0);
  EXPECT_EQ(rate.max()->doubleValue(), 2048.0);
  EXPECT_EQ(rate.min()->doubleValue(), 0.0);

  // Replaces the text only; the number and the history stay as the last setStringWithRawValue left
  // them.
  rate.setString("text only");
  EXPECT_EQ(rate.description(), "text only");
  EXPECT_EQ(rate.rawValue()->doubleValue(), 2048.0);
  EXPECT_EQ(rate.history().back().doubleValue(), 2048.0);

  rate.setHistorySize(0);
  rate.setStringWithRawValue("a", Number::fromInt(1));
  rate.setStringWithRawValue("b", Number::fromInt(2));
  EXPECT_EQ(doubles(rate.history()), std::vector<double>{2});

  // A number given at construction counts as the first sample: it enters the history and sets both
  // extremes.
  StringIdentifier seeded("K", "Name", "7", std::optional(Number::fromInt(7)));
  EXPECT_EQ(seeded.icon(), nullptr);
  EXPECT_EQ(doubles(seeded.history()), zerosThen(59, {7}));
  EXPECT_EQ(seeded.min()->doubleValue(), 7.0);
  EXPECT_EQ(seeded.max()->doubleValue(), 7.0);
}

TEST(WrappedIdentifier, KeepsItsFieldsAndRefusesToAnswerItself) {
  WrappedIdentifier alias("N_G_UL", "Graph", "N_S_UL");
  EXPECT_EQ(alias.identifier(), "N_G_UL");
  EXPECT_EQ(alias.name(), "Graph");
  EXPECT_EQ(alias.wrappedIdentifier(), "N_S_UL");
  EXPECT_EQ(alias.icon(), nullptr);
  // EXPECT_DEATH runs the call in a child process, so the abort does not end the test program. The
  // message is matched as a regular expression, hence the escaped full stop.
  EXPECT_DEATH(alias.rawValue(), "Use IDataStore to get value of wrapped identifier\\.");
  EXPECT_DEATH(alias.description(), "Use IDataStore to get string of wrapped identifier\\.");
}
