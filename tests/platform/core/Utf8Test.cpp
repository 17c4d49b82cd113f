/*
 * Feeds tables of byte strings to four UTF-8 helpers: one that judges text, one that repairs it,
 * one that measures a character cut off at the end, and one that strips controls before display.
 * The tables share their edge cases, such as overlong forms, surrogates and values above U+10FFFF,
 * so the helpers are held to one notion of validity. The cases share no state and may run in any
 * order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Utf8.h"

TEST(Utf8, TellsWellFormedText) {
  struct Case {
    // A view built from a plain literal ends at the first NUL, so the "a\0b" case has to give its
    // length of 3.
    std::string_view text;
    bool valid;
  } cases[] = {
      {"", true},
      {"eth0", true},
      {"Caf\xC3\xA9", true},
      {"\xF0\x9F\x93\xB6", true},   // a four-byte character
      {"Caf\xE9", false},           // Latin-1
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong "/"
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\x80", false},              // a lone continuation byte
      {std::string_view("a\0b", 3), true},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::isValidUtf8(c.text), c.valid) << c.text;
}

TEST(Utf8, ReplacesInvalidSequences) {
  struct Case {
    std::string in;
    std::string out;
    // Each byte that fits no character gets its own U+FFFD: the cut "\xe2\x82" gives two, the
    // surrogate's three bytes give three.
    bool valid;
  } cases[] = {
      {"plain", "plain", true},
      {"caf\xc3\xa9", "caf\xc3\xa9", true},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", true},
      {"a\xffz", "a\xEF\xBF\xBDz", false},
      {"\xc0\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD", false},                  // overlong
      {"\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},  // surrogate
      {"\xe2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD", false},                  // cut short
      {std::string("a\0b", 3), std::string("a\0b", 3), true},
  };
  for (auto& c : cases) {
    // Starts as the opposite of the expected answer, so a call that leaves the flag unwritten
    // fails.
    bool valid = !c.valid;
    EXPECT_EQ(platform::toValidUtf8(c.in, &valid), c.out);
    EXPECT_EQ(valid, c.valid);
  }
}

TEST(Utf8Pieces, TheStartOfACutCharacterIsHeldBack) {
  struct Case {
    std::string bytes;
    // Bytes at the end that later input could still complete: "\xE2\x82" gives 2, but "\xE0\x80"
    // gives 0 because no further byte makes it valid.
    std::size_t tail;
  };
  for (const auto& [bytes, tail] : std::vector<Case>{
           {"", 0},
           {"abc", 0},
           {"a\xC3", 1},
           {"a\xC3\xA9", 0},
           {"\xE2\x82", 2},
           {"\xE2", 1},
           {"\xE2\x82\xAC", 0},
           {"\xF0\x9F\x98", 3},
           {"\xF0\x9F\x98\x80", 0},
           {"\xE0\x80", 0},  // never a valid start (overlong)
           {"\xED\xA0", 0},  // a surrogate
           {"\xF4\x90", 0},  // above U+10FFFF
           {"\xFF", 0},
           {"\x80\x80", 0},
       }) {
    EXPECT_EQ(platform::incompleteUtf8Tail(bytes), tail) << testing::PrintToString(bytes);
  }
}

// Only the control characters go, not what follows them: "\x1b[31m" loses ESC and keeps "[31m".
TEST(Utf8, DisplayableTextLosesControlsThatHideOrReorderIt) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"firefox", "firefox"},
      {"Caf\xC3\xA9 \xF0\x9F\x93\xB6", "Caf\xC3\xA9 \xF0\x9F\x93\xB6"},
      // "exe.txt" reversed by RIGHT-TO-LEFT OVERRIDE would read "txt.exe".
      {"evil\u202Etxt.exe", "eviltxt.exe"},
      {"a\u202Ab\u202Bc\u202Cd\u202De", "abcde"},
      {"a\u2066b\u2067c\u2068d\u2069e", "abcde"},
      {"a\u200Eb\u200Fc\u061Cd", "abcd"},
      {"line\nbreak\r\ttab\x1b[31m", "linebreaktab[31m"},
      {std::string("nul\0byte\x7f", 9), "nulbyte"},
      {"c1\xC2\x85\xC2\x9F", "c1"},  // NEXT LINE and another C1 control
      {"sep\u2028ara\u2029tors", "separators"},
      {"bad\xFF", "bad\xEF\xBF\xBD"},                                    // invalid bytes still become U+FFFD
      {"\xE2\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},                          // a bidi control cut short is no control
      {"keep\u200D\u00AD\u202F\u2060", "keep\u200D\u00AD\u202F\u2060"},  // joiners and spaces stay
      {"\u202E", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::toDisplayableText(c.in), c.out) << c.in;
}
