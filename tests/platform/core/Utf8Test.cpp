#include <gtest/gtest.h>

#include "platform/core/Utf8.h"

TEST(Utf8, TellsWellFormedText) {
  struct Case {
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
