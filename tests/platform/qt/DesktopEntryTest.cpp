/*
 * Turns argument lists into Exec lines and back, and reads, changes and writes desktop entries,
 * comparing the results with literal text. Two layers of escaping are kept apart: execLine quotes
 * arguments for the Exec format, and DesktopEntry adds the string escapes of the file when it
 * writes text and removes them when it parses. execArguments undoes both, so a round trip has to
 * end with the arguments it began with. Only the test of the size limit touches the disk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qt/DesktopEntry.h"
#include "tests/support/TempFolder.h"

using platform::DesktopEntry;
using Args = std::vector<std::string>;

TEST(DesktopEntry, ExecLinesQuoteWhatTheFormatReservesAndReadBackTheSameArguments) {
  struct Case {
    Args arguments;
    const char* exec;  // the Exec value before string escaping
    const char* line;  // the line as it stands in the file
  };
  // A reserved character gains one backslash inside the quotes, and the file then doubles each
  // backslash: $ becomes \$ in the value and \\$ in the line, and a single backslash grows to two
  // and then four. A percent sign is doubled so that a literal %f isn't taken for a field code,
  // and an empty argument needs its pair of quotes or it would vanish.
  const Case cases[] = {
      {{"/usr/bin/Ostravo"}, "/usr/bin/Ostravo", "Exec=/usr/bin/Ostravo"},
      {{"/opt/My Apps/Ostravo"}, "\"/opt/My Apps/Ostravo\"", "Exec=\"/opt/My Apps/Ostravo\""},
      {{"/opt/bin/OstravoLauncher", "--application", "/home/a b/Ostravo"},
       "/opt/bin/OstravoLauncher --application \"/home/a b/Ostravo\"",
       "Exec=/opt/bin/OstravoLauncher --application \"/home/a b/Ostravo\""},
      {{"/x/$HOME/`id`"}, "\"/x/\\$HOME/\\`id\\`\"", "Exec=\"/x/\\\\$HOME/\\\\`id\\\\`\""},
      {{"/x/say \"hi\""}, "\"/x/say \\\"hi\\\"\"", "Exec=\"/x/say \\\\\"hi\\\\\"\""},
      {{"/x/back\\slash"}, "\"/x/back\\\\slash\"", "Exec=\"/x/back\\\\\\\\slash\""},
      {{"/x/100%", "%f"}, "/x/100%% %%f", "Exec=/x/100%% %%f"},
      {{"/x/a;b|c&d"}, "\"/x/a;b|c&d\"", "Exec=\"/x/a;b|c&d\""},
      {{"/x/prog", ""}, "/x/prog \"\"", "Exec=/x/prog \"\""},
      {{"/x/Größe"}, "/x/Größe", "Exec=/x/Größe"},
  };
  for (const auto& c : cases) {
    auto exec = platform::execLine(c.arguments);
    ASSERT_TRUE(exec) << c.exec;
    EXPECT_EQ(*exec, c.exec);
    DesktopEntry entry;
    // The value goes in with its Exec quoting only; the second layer is added by text().
    ASSERT_TRUE(entry.set("Exec", *exec));
    std::string text = entry.text();
    EXPECT_NE(text.find(std::string(c.line) + "\n"), std::string::npos) << text;
    auto read = DesktopEntry::parse(text);
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(read->execArguments(), c.arguments) << c.exec;
  }
}

TEST(DesktopEntry, ExecLinesRefuseWhatCannotBeWritten) {
  // An empty argument is fine after the program, but the program itself must not be empty.
  EXPECT_FALSE(platform::execLine({}));
  EXPECT_FALSE(platform::execLine({""}));
  EXPECT_FALSE(platform::execLine({"/x/a\nb"}));
  EXPECT_FALSE(platform::execLine({"/x/a\tb"}));
  EXPECT_FALSE(platform::execLine({"/x/prog", std::string("\xff\xfe")}));
}

TEST(DesktopEntry, SplittingExecLinesDropsFieldCodesAndRefusesBrokenQuotes) {
  struct Case {
    const char* exec;
    std::optional<Args> arguments;
  };
  // A field code that is a whole argument disappears with it, while one inside an argument leaves
  // the rest, as in "--file=". Quotes must enclose an argument completely, so a"b" and "a"b are
  // both refused, as is a lone percent sign at the end.
  const Case cases[] = {
      {"firefox %u", Args{"firefox"}},
      {"app --file=%f --name %c", Args{"app", "--file=", "--name"}},
      {"app %% 50%%", Args{"app", "%", "50%"}},
      {"\"a b\"  c\t d", Args{"a b", "c", "d"}},
      {"\"\" x", std::nullopt},  // no program
      {"a\"b\"", std::nullopt},
      {"\"a\"b", std::nullopt},
      {"\"open", std::nullopt},
      {"app %", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::splitExecLine(c.exec), c.arguments) << c.exec;
}

TEST(DesktopEntry, ParsesGroupsCommentsLocalizedKeysAndStringEscapes) {
  auto entry = DesktopEntry::parse(
      "# a comment\n"
      "\n"
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name = Ostravo \n"
      "Name[de]=Ostravo DE\n"
      "Comment=two\\nlines\\tand a \\\\ and\\s\n"
      "Hidden=true\n"
      "NoDisplay=maybe\n"
      "Type=Link\n"
      "\r\n"
      "[Desktop Action quit]\n"
      "Name=Quit\n");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->value("Type"), "Application");  // the first of a repeated key
  // Blanks round the equals sign are dropped, but one at the end of the line belongs to the value.
  EXPECT_EQ(entry->value("Name"), "Ostravo ");
  EXPECT_EQ(entry->value("Name[de]"), "Ostravo DE");
  EXPECT_EQ(entry->value("Comment"), "two\nlines\tand a \\ and ");
  EXPECT_EQ(entry->boolean("Hidden"), true);
  // Only a proper boolean counts; "maybe" reads as no value rather than as false.
  EXPECT_EQ(entry->boolean("NoDisplay"), std::nullopt);
  EXPECT_EQ(entry->value("Name", "Desktop Action quit"), "Quit");
  EXPECT_EQ(entry->value("Missing"), std::nullopt);
}

TEST(DesktopEntry, RefusesTextThatIsNotAnEntry) {
  const char* refused[] = {
      "Type=Application\n[Desktop Entry]\n",  // a key before any group
      "[Desktop Entry]\njust words\n",
      "[Other]\nType=Application\n",  // no main group
      "[Desktop Entry\nType=Application\n",  "[Desktop Entry]\nType=App\x01lication\n",
      "[Desktop Entry]\n=value\n",           "[Desktop Entry]\nbad key=value\n",
      "[Desktop Entry]\nName=\xc3\x28\n",  // not UTF-8
  };
  for (const char* text : refused) EXPECT_FALSE(DesktopEntry::parse(text)) << text;
}

TEST(DesktopEntry, LoadsFilesOnlyUpToTheSizeLimit) {
  testing_support::TempFolder folder;
  auto small = folder.write("a.desktop", "[Desktop Entry]\nName=A\n");
  EXPECT_EQ(DesktopEntry::load(small)->value("Name"), "A");
  // The comment alone fills the limit, so the other lines push the file over it. The entry is
  // otherwise well formed, which leaves its size as the reason for the refusal.
  std::string big = "[Desktop Entry]\nName=B\nComment=" + std::string(DesktopEntry::maximumFileBytes, 'x') + "\n";
  EXPECT_FALSE(DesktopEntry::load(folder.write("b.desktop", big)));
  EXPECT_FALSE(DesktopEntry::load(folder.path() / "missing.desktop"));
  EXPECT_FALSE(DesktopEntry::load(folder.path()));
}

TEST(DesktopEntry, SettingKeepsOrderReplacesAndRefusesBadKeysAndValues) {
  DesktopEntry entry;
  EXPECT_TRUE(entry.set("Type", "Application"));
  EXPECT_TRUE(entry.set("Name", " leading blank"));
  // Replacing keeps the key's first position, so Type still precedes Name in the text.
  EXPECT_TRUE(entry.set("Type", "Link"));
  EXPECT_FALSE(entry.set("Bad Key", "x"));
  // A localized key can be parsed but not set.
  EXPECT_FALSE(entry.set("Name[de]", "x"));
  EXPECT_FALSE(entry.set("Comment", "bell\x07"));
  // The leading blank is written as \s, because parsing drops plain blanks after the equals sign.
  EXPECT_EQ(entry.text(), "[Desktop Entry]\nType=Link\nName=\\sleading blank\n");
  EXPECT_EQ(DesktopEntry::parse(entry.text())->value("Name"), " leading blank");
}
