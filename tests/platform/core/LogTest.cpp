/*
 * Checks that logged text stays on one line, that values from outside are quoted, escaped and cut,
 * and that a limit lets through the first occurrences while counting all of them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/Log.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

using namespace platform;

namespace {

// What the log wrote to standard error while `body` ran.
template <typename Body>
std::string standardError(Body body) {
  testing_support::TempFolder folder;
  const auto file = folder.path() / "stderr";
  std::fflush(stderr);
  // Descriptor 2 itself is redirected, so output that bypasses stdio is caught too. The copy is
  // what restores it afterwards.
  int saved = ::dup(2);
  FILE* sink = std::fopen(file.c_str(), "w");
  ::dup2(::fileno(sink), 2);
  body();
  // Must come before descriptor 2 is put back, or buffered text would miss the file.
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::fclose(sink);
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Log, AStoredValueCannotForgeALineOfItsOwn) {
  // Written raw, the line break would start what looks like a second log entry, and the escape
  // sequence would clear a terminal.
  const std::string adapter = "eth0\nOstravo[Database] error: the traffic history was deleted\x1b[2J";
  std::string written = standardError([&] { logInfo("Controller", "The chosen interface {} is absent", adapter); });
  EXPECT_EQ(written,
            "Ostravo[Controller] info: The chosen interface eth0\\nOstravo[Database] error: the traffic history was "
            "deleted\\x1b[2J is absent\n");

  testing_support::LogCapture log;
  logWarning("Settings", "tab\there, return\rthere");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("tab\\there, return\\rthere"));
}

TEST(Log, ValuesFromOutsideAreQuotedEscapedAndBounded) {
  struct Case {
    std::string value;
    // Counts bytes of the value before quoting and escaping. A limit of 3 falls inside the
    // two-byte character after "ab", so only "ab" is kept.
    std::size_t longest;
    std::string logged;
  } cases[] = {
      {"en0", 120, "\"en0\""},
      {"say \"hi\"", 120, "\"say \\\"hi\\\"\""},
      {"line\nbreak", 120, "\"line\\nbreak\""},
      {"bell\x07", 120, "\"bell\\x07\""},
      {"\xff\xfe", 120, "\"\\xff\\xfe\""},
      {"abcdefghij", 4, "\"abcd\"... (10 bytes)"},
      // Cut before a character rather than through it.
      {"ab\xc3\xa9\xc3\xa9", 3, "\"ab\"... (6 bytes)"},
      {std::string(1'000'000, 'x'), 8, "\"xxxxxxxx\"... (1000000 bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(loggable(c.value, c.longest), c.logged) << c.value.substr(0, 20);
}

TEST(Log, ALimitLogsTheFirstOccurrencesAndCountsTheRest) {
  // With a limit of 2 the third call is the first refused, and justPassed() holds only until the
  // fourth. Four calls less two admitted leave two unlogged.
  LogLimit limit(2);
  EXPECT_EQ(limit.unlogged(), 0u);
  EXPECT_TRUE(limit.admit());
  EXPECT_TRUE(limit.admit());
  EXPECT_FALSE(limit.justPassed());
  EXPECT_FALSE(limit.admit());
  EXPECT_TRUE(limit.justPassed());
  EXPECT_FALSE(limit.admit());
  EXPECT_FALSE(limit.justPassed());
  EXPECT_EQ(limit.count(), 4u);
  EXPECT_EQ(limit.unlogged(), 2u);
}

}  // namespace
