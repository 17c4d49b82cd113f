/*
 * Fixes the behaviour of the text helpers: shared constants, cutting by character, path and number
 * parsing, four-character codes, UUIDs and optional checks. Offsets count characters as a reader
 * sees them, not bytes or code points, so the samples mix plain letters with multi-byte sequences.
 * Unusable input mostly yields an empty string, an empty optional or 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>

#include "Baselith/Foundation/String.h"

using namespace Baselith;

TEST(String, ConstantsHoldTheirTexts) {
  EXPECT_EQ(String::empty(), "");
  EXPECT_EQ(String::placeholder(), "-");
  EXPECT_EQ(String::bullet(), "\xE2\x80\xA2");
  EXPECT_EQ(String::newline(), "\n");
  EXPECT_EQ(String::twoSpaces(), "  ");
  EXPECT_EQ(String::fourSpaces(), "    ");
  EXPECT_EQ(&String::placeholder(), &String::placeholder());  // made once
}

// "e" + combining acute is one character; so is a flag of two regional indicators.
const std::string accented = "e\xCC\x81";
// Eight bytes and two code points, yet one character; a cut by bytes or code points would split
// it.
const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";

TEST(String, OffsetHelpersCountCharactersAndClamp) {
  const std::string text = accented + "bcd" + flag + "f";  // six characters
  struct Case {
    std::string got, expected;
  };
  // substring takes a start and a length, clampedSubstring a start and an end that is not
  // included. So (1, 2) gives "bc", while (-3, 2) is held to 0 and gives the first two characters.
  // The INT64_MAX length checks that start plus length does not overflow.
  const Case cases[] = {
      {truncated(text, 6), text},
      {truncated(text, 99), text},
      {truncated(text, 0), ""},
      {truncated(text, 1), accented},
      {truncated(text, -1), ""},
      {substring(text, 1, 2), "bc"},
      {substring(text, 3, 2), "d" + flag},
      {substring(text, 5, 10), "f"},
      {substring(text, 7, 1), ""},
      {substring(text, 2, -1), ""},
      {substring(text, 1, INT64_MAX), "bcd" + flag + "f"},
      {clampedSubstring(text, -3, 2), accented + "b"},
      {clampedSubstring(text, 4, 100), flag + "f"},
      {clampedSubstring(text, 4, 2), ""},
      {droppingLastFive("file.tiff"), "file"},
      {droppingLastFive("abcde"), ""},
      {droppingLastFive("abc"), ""},
      {droppingLastFive(text), accented},
      {truncated("a\r\nb", 2), "a\r\n"},  // CR LF is one character
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}

TEST(String, LastPathComponent) {
  // Trailing slashes are dropped before the last part is taken, so "/tmp/" gives "tmp"; a path of
  // slashes alone gives "/".
  const std::pair<const char*, const char*> cases[] = {
      {"/tmp/scratch.tiff", "scratch.tiff"},
      {"/tmp/scratch", "scratch"},
      {"/tmp/", "tmp"},
      {"scratch///", "scratch"},
      {"scratch", "scratch"},
      {"/", "/"},
      {"///", "/"},
      {"", ""},
      {"a//b", "b"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(lastPathComponent(path), expected) << path;
}

TEST(String, FloatValueParsesWholeTextAsSinglePrecision) {
  EXPECT_EQ(floatValue("1e3"), 1000.0);
  EXPECT_EQ(floatValue("0.1"), static_cast<double>(0.1f));
  // The text is rounded to a float before it is widened, so the result differs from the double
  // 0.1.
  EXPECT_NE(floatValue("0.1"), 0.1);
  EXPECT_EQ(floatValue("+2.5"), 2.5);
  EXPECT_EQ(floatValue("0x1p3"), 8.0);
  auto negativeZero = floatValue("-0");
  ASSERT_TRUE(negativeZero);
  // Comparing with 0 would not do, because -0.0 == 0.0 holds; only the sign bit tells them apart.
  EXPECT_TRUE(std::signbit(*negativeZero));
  EXPECT_TRUE(std::isinf(floatValue("inf").value_or(0)));
  EXPECT_TRUE(std::isnan(floatValue("nan").value_or(0)));
  // The whole text must be a number: surrounding spaces, a decimal comma or leftover letters give
  // no value at all.
  for (const char* bad : {"", " 1", "1 ", "\t1", "1,5", "abc", "1.5x"}) EXPECT_FALSE(floatValue(bad)) << bad;
  EXPECT_FALSE(
      floatValue(std::string("1\0"
                             "2",
                             3)));  // an embedded NUL is left over
}

TEST(String, FourCharCodeUsesMacRomanBytes) {
  // Each byte shifts the earlier ones up by eight bits, so the first character ends in the highest
  // place: 0x61, 0x62, 0x63, 0x64.
  EXPECT_EQ(fourCharCode("abcd"), 0x61626364u);
  EXPECT_EQ(fourCharCode(""), 0u);
  EXPECT_EQ(fourCharCode("\xC3\xA9"), 0x8Eu);                 // é
  // One character without a byte voids the whole code, including "ab" before it. The result 0 is
  // thus the same as for an empty text.
  EXPECT_EQ(fourCharCode("ab\xE4\xB8\xAD"), 0u);              // a Chinese ideograph has no byte
  EXPECT_EQ(fourCharCode("abcdefghi"), 0x6263646566676869u);  // only the last eight bytes remain
  EXPECT_EQ(fourCharCode("\xFF"), 0u);                        // malformed UTF-8
}

TEST(String, NewUUIDIsCanonicalUpperCaseAndFresh) {
  const std::regex shape("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    // Alternates between the two entry points, so the set also shows that they do not repeat each
    // other.
    std::string uuid = i % 2 ? newUUID() : String::newUUID();
    EXPECT_TRUE(std::regex_match(uuid, shape)) << uuid;
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(String, OptionalHelpers) {
  EXPECT_TRUE(isNilOrEmpty(std::nullopt));
  EXPECT_TRUE(isNilOrEmpty(std::string()));
  EXPECT_FALSE(isNilOrEmpty(std::string(" ")));
  // Presence counts, not the value: an optional holding 0 has a value.
  EXPECT_TRUE(hasValue(std::optional<int>(0)));
  EXPECT_FALSE(hasValue(std::optional<int>()));
}
