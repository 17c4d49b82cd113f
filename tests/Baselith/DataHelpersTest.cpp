/*
 * Pins small value helpers, mostly with tables of inputs and expected results: digests and
 * URL-style Base64, conversions between bytes and numbers, clamping, geometry, and the app's name
 * and version. The tests share no state and can run in any order. The helpers answer unusable
 * input in different ways, with an empty result, zero, NaN or a placeholder text, and callers
 * depend on which one they get.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Baselith/Foundation/BundleInfo.h"
#include "Baselith/Foundation/Comparable.h"
#include "Baselith/Foundation/DataHelpers.h"
#include "Baselith/Foundation/Geometry.h"

using namespace Baselith;

// MD5 appends one marker byte and an 8-byte length: 55 + 1 + 8 = 64 fills a single block, whereas
// 56 bytes of text already need a second one.
TEST(DataHelpers, Md5IsLowerCaseHexOfTheDigest) {
  // The reference suite, then lengths around the 56- and 64-byte block edges
  // where the padding takes one block or two.
  const std::pair<std::string, std::string> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {[] {
         // Built by a lambda called on the spot, as the table needs one expression: eight times
         // ten digits give 80 bytes.
         std::string eighty;
         for (int i = 0; i < 8; ++i) eighty += "1234567890";
         return eighty;
       }(),
       "57edf4a22be3c955ac49da2e2107b67a"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
      {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
      {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(md5(bytesOf(text)), expected) << text.size() << " bytes";
}

// The URL alphabet replaces '+' and '/' with '-' and '_'. FB FF BF splits into the 6-bit groups
// 62, 63, 62, 63, hence "-_-_". Two bytes FB FF give 62, 63 and 60, hence "-_8", with no '=' to
// fill the group.
TEST(DataHelpers, Base64URLWithoutPadding) {
  const std::pair<Data, std::string> cases[] = {
      {{}, ""},
      {{0x00}, "AA"},
      {{0xFB, 0xFF, 0xBF}, "-_-_"},
      {{0xFB, 0xFF}, "-_8"},
      {{'f', 'o', 'o', 'b', 'a', 'r'}, "Zm9vYmFy"},
      {{'f', 'o', 'o', 'b'}, "Zm9vYg"},
  };
  for (const auto& [data, expected] : cases) EXPECT_EQ(base64URLString(data), expected);
}

// The expected bytes are lowest first. Input shorter than the type gives an empty result and is
// not padded, unlike the loadUInt functions tested below; surplus bytes are accepted.
TEST(DataHelpers, RawValueBytesBothWays) {
  EXPECT_EQ(fromValue(std::int32_t{1}), (Data{1, 0, 0, 0}));
  EXPECT_EQ(toValue<std::int32_t>(Data{1, 0, 0, 0}), 1);
  EXPECT_FALSE(toValue<std::int32_t>(Data{1, 0, 0}));
  EXPECT_EQ(toValue<std::int32_t>(Data{1, 2, 0, 0, 9}), 0x0201);  // the fifth byte is ignored
  EXPECT_FALSE(toValue<double>(Data{}));
  EXPECT_EQ(toValue<double>(fromValue(2.5)), 2.5);
  EXPECT_EQ(toValue<std::uint8_t>(Data{0xFE}), 0xFE);
}

TEST(DataHelpers, FixedWidthReadsNeverPassTheEnd) {
  struct Case {
    Data data;
    std::uint8_t u8;
    std::uint16_t u16;
    std::uint32_t u32;
  };
  // Bytes combine lowest first: {1, 2} is 1 + 2 * 256 = 513, and a 1 in the fourth place is 2^24 =
  // 16777216. Bytes beyond the width being read have no effect.
  const Case cases[] = {
      {{}, 0, 0, 0},
      {{7}, 7, 7, 7},  // missing bytes read as zero
      {{1, 2}, 1, 513, 513},
      {{1, 0, 0, 0}, 1, 1, 1},
      {{0, 0, 0, 1}, 0, 0, 16777216},
      {{1, 2, 3, 4, 5}, 1, 513, 0x04030201},
  };
  for (const auto& c : cases) {
    // A vector sized exactly to the case lets the address sanitizer catch
    // any read past the end.
    const Data exact(c.data.begin(), c.data.end());
    EXPECT_EQ(loadUInt8(exact), c.u8);
    EXPECT_EQ(loadUInt16(exact), c.u16);
    EXPECT_EQ(loadUInt32(exact), c.u32);
  }
  // 3F 80 00 00 is the IEEE 754 pattern of 1.0. With the highest byte first, missing bytes are the
  // low ones, so 3F 80 alone reads as the same number.
  EXPECT_EQ(bigEndianFloat(Data{0x3F, 0x80, 0x00, 0x00}), 1.0f);
  EXPECT_EQ(bigEndianFloat(Data{0x3F, 0x80}), 1.0f);
  EXPECT_EQ(bigEndianFloat(Data{}), 0.0f);
  EXPECT_EQ(bigEndianFloat(Data{0xC0, 0x00, 0x00, 0x00, 0xFF}), -2.0f);
}

// In-range values are truncated, so 3.9 gives 3. Others give 0 and are neither clamped nor
// wrapped, as casting them directly would be undefined. The bound applies before truncation:
// 4294967295.5 gives 0 although its whole part would fit.
TEST(DataHelpers, DoubleToUInt32IsGuarded) {
  const std::pair<double, std::uint32_t> cases[] = {
      {3.9, 3},
      {-0.5, 0},
      {0.0, 0},
      {4294967295.0, 4294967295u},
      {4294967295.5, 0},
      {1e300, 0},
      {-std::numeric_limits<double>::infinity(), 0},
      {std::numeric_limits<double>::infinity(), 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(toUInt32(value), expected) << value;
}

TEST(Comparable, ClampedRaisesThenLowers) {
  EXPECT_EQ(clamped(5, 0, 10), 5);
  EXPECT_EQ(clamped(-1, 0, 10), 0);
  EXPECT_EQ(clamped(11, 0, 10), 10);
  // The order of steps decides this case: 5 is raised to 10 first, then lowered to 0.
  EXPECT_EQ(clamped(5, 10, 0), 0);  // a lower bound above the upper gives the upper
  EXPECT_EQ(clamped(std::string("m"), std::string("a"), std::string("c")), "c");
}

TEST(Geometry, CenterOfARectangle) {
  // Plain local types suffice, because center() relies just on the member names and not on a
  // particular rectangle class.
  struct Point {
    double x, y;
  };
  struct Size {
    double width, height;
  };
  struct Rect {
    Point origin;
    Size size;
  };
  auto c = center(Rect{{1, 2}, {10, 20}});
  EXPECT_DOUBLE_EQ(c.x, 6);
  EXPECT_DOUBLE_EQ(c.y, 12);
  // A negative size extends towards smaller coordinates: 10 - 4 / 2 = 8 and 10 - 6 / 2 = 7.
  c = center(Rect{{10, 10}, {-4, -6}});
  EXPECT_DOUBLE_EQ(c.x, 8);
  EXPECT_DOUBLE_EQ(c.y, 7);
}

TEST(Geometry, DistanceOnTheWgs84Ellipsoid) {
  struct Case {
    LocationCoordinate2D a, b;
    double metres;
  };
  // Coordinates are latitude, then longitude, in degrees. Between antipodes on the equator the way
  // over a pole is the shorter one, as half the equator would be about 20037508 m. Longitude 361
  // counts as 1.
  const Case cases[] = {
      {{0, 0}, {0, 0}, 0},
      {{0, 0}, {0, 1}, 111319.49079327357},    // one degree along the equator
      {{0, 0}, {1, 0}, 110574.38855779878},    // one degree along a meridian
      {{0, 0}, {0, 180}, 20003931.458625447},  // antipodal: half a meridian
      {{90, 0}, {-90, 0}, 20003931.458625447},
      {{0, 0}, {0, 361}, 111319.49079327357},  // longitudes wrap
  };
  for (const auto& c : cases) {
    // Measured both ways, as the distance must not depend on the order of the points; the
    // tolerance is one millimetre.
    EXPECT_NEAR(distance(c.a, c.b), c.metres, 1e-3);
    EXPECT_NEAR(distance(c.b, c.a), c.metres, 1e-3);
  }
  // A latitude beyond 90 degrees gives NaN, which needs isnan() because NaN is unequal even to
  // itself.
  EXPECT_TRUE(std::isnan(distance({91, 0}, {0, 0})));
  EXPECT_TRUE(std::isnan(distance({0, 0}, {0, std::numeric_limits<double>::quiet_NaN()})));
}

TEST(BundleInfo, NameAndVersionComeFromTheBuild) {
  EXPECT_EQ(appName(), "Ostravo");
  // The build must define this macro, or the test does not compile.
  EXPECT_EQ(appVersion(), OSTRAVO_EXPECTED_VERSION);

  EXPECT_EQ(appName(InfoDictionary{}), "Unknown App");
  EXPECT_EQ(appVersion(InfoDictionary{}), "Unknown Version");
  // Entries that are present but not text fall back just like missing ones.
  const InfoDictionary notText = {{BundleKeys::name, 42}, {BundleKeys::shortVersion, 1.5}};
  EXPECT_EQ(appName(notText), "Unknown App");
  EXPECT_EQ(appVersion(notText), "Unknown Version");
}
