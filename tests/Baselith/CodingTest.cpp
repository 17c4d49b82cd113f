/*
 * Checks how values of mixed type travel between std::any trees, JSON text and property list
 * bytes. The helpers push a value through a fresh encoder or decoder and turn a thrown coding
 * error into its message, so success compares as an empty string. Decoded trees are opened with
 * as<T>(), which insists on the exact held type, so the tests pin the C++ type as well as the
 * value. The property list tests also patch encoded buffers by hand, to reach input that the
 * encoder refuses to write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>

#include "Baselith/Foundation/AnyCodable.h"
#include "Baselith/Foundation/JSONCoding.h"
#include "Baselith/Foundation/PropertyListCoding.h"
#include "platform/core/Color.h"
#include "platform/core/Number.h"
#include "tests/support/HostilePropertyLists.h"

using namespace Baselith;
using namespace std::string_literals;
using AnyArray = std::vector<std::any>;
using AnyMap = std::map<std::string, std::any>;

namespace {

// Taking AnyEncodable lets callers pass numbers, literals, maps and arrays directly, through its
// implicit conversions.
std::string json(const AnyEncodable& value) { return JSONEncoder().encode(value); }
// Returns the std::any by value, so the result outlives the temporary decoder and wrapper.
std::any fromJSON(std::string_view text) { return JSONDecoder().decode<AnyDecodable>(text).value(); }

// The match is exact, with no numeric conversion: an int64_t asked for as int throws. The
// reference points into the argument, so a result taken from a temporary must be copied within the
// same statement, as the tests do with `auto`.
template <typename T>
const T& as(const std::any& value) {
  const T* held = std::any_cast<T>(&value);
  // Throwing makes a wrong type an ordinary test failure that names the held type, where
  // dereferencing the null pointer would be undefined.
  if (!held) throw std::runtime_error(std::string("holds ") + value.type().name());
  return *held;
}

// The error message of encoding `value` as JSON, or "" when it succeeds.
std::string encodingError(const AnyEncodable& value) {
  try {
    // Just EncodingError is turned into text; an exception of another type leaves the helper and
    // fails the test.
    json(value);
  } catch (const EncodingError& e) {
    return e.what();
  }
  return "";
}

// The decoding counterpart of encodingError(). The string_view carries its length, so a
// std::string with an embedded NUL arrives whole.
std::string decodingError(std::string_view text) {
  try {
    fromJSON(text);
  } catch (const DecodingError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(AnyCodable, DecodesJsonIntoPlainValues) {
  auto array = as<AnyArray>(fromJSON(R"([1, "a", null])"));
  // An ASSERT, because the lines below index the array and must not run if it is shorter.
  ASSERT_EQ(array.size(), 3u);
  EXPECT_EQ(as<std::int64_t>(array[0]), 1);
  EXPECT_EQ(as<std::string>(array[1]), "a");
  EXPECT_NO_THROW(as<Null>(array[2]));

  auto object = as<AnyMap>(fromJSON(R"({"k": {"deep": [[true], {"x": -2.5}]}, "e": {}, "s": "\u00e9\n"})"));
  auto deep = as<AnyArray>(as<AnyMap>(object.at("k")).at("deep"));
  EXPECT_TRUE(as<bool>(as<AnyArray>(deep[0])[0]));
  EXPECT_EQ(as<double>(as<AnyMap>(deep[1]).at("x")), -2.5);
  EXPECT_TRUE(as<AnyMap>(object.at("e")).empty());
  EXPECT_EQ(as<std::string>(object.at("s")), "\xC3\xA9\n");
}

// Integers go to int64_t if they fit, then to uint64_t, then to double: 9223372036854775807 is the
// last int64_t, one more becomes uint64_t, and 18446744073709551616 (2^64) becomes a double. A
// fraction or exponent makes a double even of a whole number such as 1.0 or 1e2, and quoted digits
// stay text.
TEST(AnyCodable, NumbersDecodeToTheFirstKindThatHoldsThem) {
  struct Case {
    const char* text;
    // A reference, since type_info cannot be copied; the object that typeid names lives until the
    // program ends.
    const std::type_info& type;
  };
  const Case cases[] = {
      {"true", typeid(bool)},
      {"0", typeid(std::int64_t)},
      {"-9223372036854775808", typeid(std::int64_t)},
      {"9223372036854775807", typeid(std::int64_t)},
      {"9223372036854775808", typeid(std::uint64_t)},
      {"18446744073709551615", typeid(std::uint64_t)},
      {"18446744073709551616", typeid(double)},
      {"1.5", typeid(double)},
      {"1.0", typeid(double)},
      {"1e2", typeid(double)},
      {"\"7\"", typeid(std::string)},
  };
  for (const auto& c : cases) EXPECT_EQ(fromJSON(c.text).type(), c.type) << c.text;
  EXPECT_EQ(as<std::uint64_t>(fromJSON("9223372036854775808")), 9223372036854775808u);
}

TEST(AnyCodable, NullAndTheEmptyValueEncodeAsNull) {
  EXPECT_EQ(JSONEncoder().encode(JSONDecoder().decode<AnyCodable>("null")), "null");
  EXPECT_EQ(json(AnyEncodable()), "null");
  EXPECT_EQ(json(nullptr), "null");
  EXPECT_EQ(json(std::optional<int>()), "null");
  EXPECT_EQ(json(std::any()), "null");
  // An empty optional is stored as std::monostate, not as an empty std::optional<int>, so its
  // element type is gone before encoding starts.
  EXPECT_EQ(AnyEncodable(std::optional<int>()).value().type(), typeid(std::monostate));
  // An absent array element is written as null in its place.
  EXPECT_EQ(json(AnyArray{1, std::any(), std::string("x")}), R"([1,null,"x"])");
}

TEST(AnyCodable, EncodesEveryKindItKnows) {
  using namespace std::chrono;
  struct Case {
    AnyEncodable value;
    const char* expected;
  };
  // Floating-point numbers come out in a short form at their own precision, so 0.1f gives 0.1 and
  // not the digits of its double value. Whole ones keep ".0", which makes them decode as double
  // again. Fractions of a second lose trailing zeros (250 ms is .25), and map keys follow std::map
  // order, "a" before "b".
  const Case cases[] = {
      {true, "true"},
      {std::int8_t{-8}, "-8"},
      {std::int16_t{300}, "300"},
      {std::int32_t{70000}, "70000"},
      {std::int64_t{-5}, "-5"},
      {std::uint8_t{255}, "255"},
      {std::uint64_t{18446744073709551615u}, "18446744073709551615"},
      {0.1f, "0.1"},
      {0.1, "0.1"},
      {1.0, "1.0"},
      {-0.0, "-0.0"},
      {2.0f, "2.0"},
      {1e300, "1e+300"},
      {"text \"quoted\"\t", R"("text \"quoted\"\t")"},
      {'c', R"("c")"},
      {std::string_view("view"), R"("view")"},
      {std::string("\x01"), R"("\u0001")"},
      {URL{"https://example.org/a?b=c"}, R"("https://example.org/a?b=c")"},
      {system_clock::time_point(seconds(1714564800) + milliseconds(250)), R"("2024-05-01T12:00:00.25Z")"},
      {system_clock::time_point(seconds(-1)), R"("1969-12-31T23:59:59Z")"},
      // Boxed numbers are written at their own kind: an 8-bit number stays a
      // number (our box has no Boolean kind to confuse it with).
      {platform::Number::fromInt16(300), "300"},
      {platform::Number::fromInt32(70000), "70000"},
      {platform::Number::fromInt8(5), "5"},
      {platform::Number::fromUInt64(18446744073709551615u), "18446744073709551615"},
      {platform::Number::fromFloat(0.5f), "0.5"},
      {AnyMap{{"b", 1}, {"a", AnyArray{}}}, R"({"a":[],"b":1})"},
      {AnyEncodable::array({1, "two", nullptr, AnyEncodable::array({3.5})}), R"([1,"two",null,[3.5]])"},
  };
  for (const auto& c : cases) EXPECT_EQ(json(c.value), c.expected) << c.expected;
}

// dictionary() accepts keys of any kind and does not itself reject a bad one: its call is
// evaluated before encodingError() enters its try block, so the error expected for key 2 must come
// from encoding. The map is refused as a whole, hence a path at the top level.
TEST(AnyCodable, DictionaryLiterals) {
  EXPECT_EQ(json(AnyEncodable::dictionary({{"a", 1}, {"b", "x"}})), R"({"a":1,"b":"x"})");
  // A repeated key keeps its first value.
  EXPECT_EQ(JSONEncoder().encode(AnyCodable::dictionary({{"a", 1}, {"a", 2}})), R"({"a":1})");
  // Any key that is not text makes the map unencodable.
  EXPECT_EQ(encodingError(AnyEncodable::dictionary({{"a", 1}, {2, 3}})),
            "AnyEncodable value cannot be encoded (at the top level)");
}

TEST(AnyCodable, UnknownKindsFailWithTheValueAndItsPath) {
  try {
    json(AnyMap{{"list", AnyArray{1, platform::Color::rgba(1, 0, 0)}}});
    // Without this line the test would pass silently if encoding succeeded.
    FAIL() << "no error";
  } catch (const EncodingError& e) {
    EXPECT_EQ(e.context().debugDescription, "AnyEncodable value cannot be encoded");
    // The path lists the steps from the root, a map key and then an array position. The
    // description checked above leaves it out, while what() appends it in parentheses.
    EXPECT_EQ(describe(e.context().codingPath), "list.Index 1");
    // The error carries the failing element itself, here the colour, and not the map around it.
    EXPECT_EQ(std::any_cast<platform::Color>(e.value()).red, 1.0);
  }
  // A wrapper inside a value is not unwrapped: there is no fallback to a
  // value's own encode().
  EXPECT_NE(encodingError(AnyArray{AnyCodable(1)}), "");
  // Values JSON cannot hold.
  EXPECT_EQ(encodingError(std::numeric_limits<double>::quiet_NaN()),
            "JSON cannot hold the number nan. (at the top level)");
  EXPECT_EQ(encodingError(AnyArray{std::numeric_limits<float>::infinity()}),
            "JSON cannot hold the number inf. (at Index 0)");
  // 0xC3 opens a two-byte UTF-8 sequence whose second byte is absent.
  EXPECT_EQ(encodingError(std::string("\xC3")), "The text is not valid UTF-8. (at the top level)");
}

TEST(AnyCodable, MalformedJsonIsADataCorruptedError) {
  const std::string bad[] = {"",      "[1,", "{\"a\" 1}", "tru",           "[1] x",         "\"\xC3\x28\"",
                             "1e400", "-",   "{\"a\":}",  "[\"\\ud800\"]", "[1]\0garbage"s, "\"a\0b\""s};
  for (const auto& text : bad) {
    const std::string message = decodingError(text);
    EXPECT_TRUE(message.starts_with("The given data was not valid JSON: ")) << text << " -> " << message;
  }
  // The limit is inclusive: maxCodingDepth arrays nested in one another decode, and one further
  // pair of brackets is refused.
  std::string deep = std::string(maxCodingDepth, '[') + std::string(maxCodingDepth, ']');
  EXPECT_EQ(decodingError(deep), "");
  deep = "[" + deep + "]";
  EXPECT_NE(decodingError(deep).find("nested deeper than 512 levels"), std::string::npos);
}

TEST(AnyCodable, JsonRoundTripKeepsTheDocument) {
  // Exact equality works because the text is already in the encoder's form: keys sorted, no
  // spaces, doubles with a fraction. It also carries cases that are easily lost, such as -0.0, an
  // integer above the int64_t range and an escaped NUL.
  const std::string text =
      R"({"a":[1,-2,3.25,-0.0,1.0,"x",null,true,false],"b":{"c":{}},"big":18446744073709551615,"s":"\"\\\n\u0000"})";
  EXPECT_EQ(JSONEncoder().encode(JSONDecoder().decode<AnyCodable>(text)), text);
}

TEST(PropertyList, RoundTripsInBothFormats) {
  using namespace std::chrono;
  const auto date = system_clock::time_point(seconds(1714564800));
  const AnyCodable value = AnyMap{{"name", std::string("Ostravo")},
                                  {"count", std::int64_t{-3}},
                                  {"ratio", 0.75},
                                  {"on", true},
                                  {"nothing", Null{}},
                                  {"list", AnyArray{1, std::string("two")}}};
  for (auto format : {PropertyListFormat::xml, PropertyListFormat::binary}) {
    PropertyListEncoder encoder;
    encoder.outputFormat = format;
    const Data bytes = encoder.encode(value);
    // Compares two booleans, so it fails both when a binary list lacks its signature and when an
    // XML list has it.
    EXPECT_EQ(textOf(bytes).starts_with("bplist00"), format == PropertyListFormat::binary);
    auto back = as<AnyMap>(PropertyListDecoder().decode<AnyCodable>(bytes).value());
    EXPECT_EQ(as<std::string>(back.at("name")), "Ostravo");
    EXPECT_EQ(as<std::int64_t>(back.at("count")), -3);
    EXPECT_EQ(as<double>(back.at("ratio")), 0.75);
    EXPECT_TRUE(as<bool>(back.at("on")));
    EXPECT_NO_THROW(as<Null>(back.at("nothing")));  // written as "$null"
    EXPECT_EQ(as<std::string>(as<AnyArray>(back.at("list"))[1]), "two");

    // Dates are written natively; decoding them into an AnyDecodable fails.
    const CodingNode root = parsePropertyList(encoder.encode(AnyEncodable(AnyArray{date})));
    // parsePropertyList() gives the node tree without going through AnyDecodable, so the date can
    // be seen in its native form. std::get throws if the node holds another kind.
    EXPECT_EQ(std::get<CodingNode::Date>(std::get<CodingNode::Array>(root.value)[0].value), date);
  }
  // The encoder's default format is XML, which is why the placeholder can be looked for as a tag.
  EXPECT_NE(std::string(textOf(PropertyListEncoder().encode(AnyEncodable(nullptr)))).find("<string>$null</string>"),
            std::string::npos);
}

TEST(PropertyList, RefusesWhatItCannotHold) {
  using namespace std::chrono;
  // Like encodingError(), but for property lists.
  auto error = [](const AnyEncodable& value) -> std::string {
    try {
      PropertyListEncoder().encode(value);
    } catch (const EncodingError& e) {
      return e.what();
    }
    return "";
  };
  // An unsigned value is accepted as long as it also fits int64_t. 9223372036854775807 is the
  // largest such number, and the next one is refused below with its key in the path.
  EXPECT_EQ(error(std::uint64_t{9223372036854775807u}), "");
  EXPECT_NE(error(AnyMap{{"u", std::uint64_t{9223372036854775808u}}}).find("(at u)"), std::string::npos);
  // 36500 days after 1970 fall in December 2069, past the date named in the message.
  EXPECT_NE(error(system_clock::time_point(hours(24 * 365 * 100))).find("2069-01-19"), std::string::npos);
  // The explicit length keeps the NUL inside the string; without it the text would end at "a". The
  // next check does the same for a key.
  EXPECT_NE(error(std::string("a\0b", 3)).find("NUL"), std::string::npos);
  EXPECT_NE(error(AnyMap{{std::string("k\0", 2), 1}}).find("NUL"), std::string::npos);
}

TEST(PropertyList, DecodingFailsCleanly) {
  // Returns the bare description, so the expected texts below carry no coding path.
  auto error = [](std::string_view bytes) -> std::string {
    try {
      PropertyListDecoder().decode<AnyDecodable>(bytesOf(bytes));
    } catch (const DecodingError& e) {
      return e.context().debugDescription;
    }
    return "";
  };
  EXPECT_EQ(error(""), "The given data was not a valid property list: it is empty or too large.");
  EXPECT_EQ(error("not a plist"), "The given data was not a valid property list.");
  EXPECT_EQ(error("bplist00\xFF\xFF"), "The given data was not a valid property list.");
  const std::string withData =
      R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>d</key><data>AAEC</data></dict></plist>)";
  // The list parses, but AnyDecodable has no kind for a data element. The message therefore comes
  // from the value stage and differs from the parser's messages above.
  EXPECT_EQ(error(withData), "AnyDecodable value cannot be decoded");
  const std::string plain =
      R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><array><integer>-5</integer><string>é</string></array></plist>)";
  EXPECT_EQ(error(plain), "");

  // Text holding a NUL character is refused before libplist (which would stop
  // the program on it) reads it: a UTF-16 value or key of a binary list, or a
  // raw NUL byte in an XML list.
  PropertyListEncoder binary;
  binary.outputFormat = PropertyListFormat::binary;
  for (const AnyEncodable& value :
       {AnyEncodable(AnyArray{std::string("\xC3\xA9_b")}), AnyEncodable(AnyMap{{std::string("\xC3\xA9_b"), 1}})}) {
    Data bytes = binary.encode(value);
    // Text with a non-ASCII character is stored as big-endian UTF-16 in a binary list, so "é_"
    // appears as these four bytes.
    const Data units = {0x00, 0xE9, 0x00, '_'};
    auto at = std::search(bytes.begin(), bytes.end(), units.begin(), units.end());
    // Must stop the test here, since the lines below write through the iterator.
    ASSERT_NE(at, bytes.end());
    // The untouched bytes decode, so the failure below is due to the patch alone.
    EXPECT_EQ(error(textOf(bytes)), "");
    // Turns the unit for '_' into U+0000 without changing the length, which leaves the list's
    // offsets valid.
    at[3] = 0x00;
    EXPECT_EQ(error(textOf(bytes)), "The property list holds text with a NUL character.");
  }
  EXPECT_EQ(error(R"(<?xml version="1.0"?><plist version="1.0"><string>a)"s + '\0' + "b</string></plist>"),
            "The property list holds text with a NUL character.");
  // A binary list whose offsets run past its end.
  Data cut = binary.encode(AnyEncodable(AnyArray{std::string("text")}));
  // A binary list ends with the big-endian position of its offset table. With 0xFF in the lowest
  // byte that position is at least 255, far beyond this short buffer.
  cut[cut.size() - 1] = 0xFF;
  EXPECT_EQ(error(textOf(cut)), "The given data was not a valid property list.");

  // Nesting far beyond the limit is refused before libplist, which would run
  // out of stack, reads it; so is a binary list that names one object so
  // often that it stands for 2^40 values.
  using testing_support::binaryPropertyList;
  using testing_support::deepXmlPropertyList;
  // The space and the line break inside the tags show that the depth check must recognise a tag in
  // forms other than the bare <array> or <dict>.
  for (const std::string& deep : {deepXmlPropertyList(100'000, "<array >"), deepXmlPropertyList(100'000, "<dict\n>"),
                                  binaryPropertyList(100'000, 1), binaryPropertyList(513, 1)}) {
    EXPECT_EQ(error(deep), "The property list is nested deeper than 512 levels.");
  }
  EXPECT_EQ(error(binaryPropertyList(511, 1)), "");
  EXPECT_EQ(error(binaryPropertyList(40, 2)), "The property list stands for more than 1000000 values.");
  // The same doubling shape as above with ten levels stands for about 2^10 values, well under the
  // limit, so sharing an object is not refused in itself.
  EXPECT_EQ(error(binaryPropertyList(10, 2)), "");
}
