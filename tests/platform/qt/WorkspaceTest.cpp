/*
 * Checks how Workspace turns web addresses, programs and desktop entries into launches, without
 * starting a process. A RecordingLauncher takes the launcher's place while it lives and keeps each
 * program with its argument list; when it goes, the previous launcher returns. It therefore has to
 * exist before the call under test. Where a refusal or a failure is expected, a LogCapture shows
 * that it was also reported.
 */
#include <gtest/gtest.h>

#include "tests/support/LogCapture.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/TempFolder.h"

#include <filesystem>

using platform::Workspace;
using testing_support::LogCapture;
using testing_support::RecordingLauncher;

TEST(Workspace, OpensWebAndMailAddressesWithXdgOpenAsOneArgument) {
  struct Case {
    const char* url;
    const char* handed;
  };
  const Case cases[] = {
      {"https://ostravo.example/contact", "https://ostravo.example/contact"},
      {"http://example.org/a?b=c&d=e#f", "http://example.org/a?b=c&d=e#f"},
      {"HTTPS://Example.org/", "https://example.org/"},
      {"mailto:someone@example.org", "mailto:someone@example.org"},
      // Shell metacharacters stay inside the one argument (no shell runs it).
      {"https://example.org/$(reboot);x&y='z'", "https://example.org/$(reboot);x&y='z'"},
  };
  for (const auto& c : cases) {
    RecordingLauncher launcher;
    EXPECT_TRUE(Workspace::openUrl(c.url)) << c.url;
    // ASSERT ends the test here on a wrong count; the lines below index launches[0], which an
    // empty list does not have.
    ASSERT_EQ(launcher.launches.size(), 1u) << c.url;
    EXPECT_EQ(launcher.launches[0].program, "xdg-open");
    EXPECT_EQ(launcher.launches[0].arguments, std::vector<std::string>{c.handed}) << c.url;
  }
}

TEST(Workspace, RefusesEverythingElseAndLogsIt) {
  // Covers a missing or foreign scheme, a scheme with no host or recipient, and blanks or line
  // breaks, which are refused rather than trimmed. A leading dash could be read as an option by
  // the started program.
  const char* refused[] = {
      "",
      "not a url",
      "example.org",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "ftp://example.org/",
      "smb://server/share",
      "https://",
      "http:///path",
      "mailto:",
      "-https://example.org",
      "https://example.org/\nsecond line",
      " https://example.org/",
      "https://exa mple.org/",
      "https://example.org/`id`|x",
  };
  for (const char* url : refused) {
    RecordingLauncher launcher;
    LogCapture log;
    EXPECT_FALSE(Workspace::openUrl(url)) << url;
    EXPECT_TRUE(launcher.launches.empty()) << url;
    EXPECT_TRUE(log.contains("refused")) << url;
    // The log line never carries a raw line break.
    for (const auto& line : log.lines()) EXPECT_EQ(line.find('\n'), std::string::npos);
  }
}

TEST(Workspace, ReportsALauncherThatCannotStart) {
  // With false the launcher reports failure but still records the attempt, so one launch is
  // expected although openUrl returns false.
  RecordingLauncher launcher(false);
  LogCapture log;
  EXPECT_FALSE(Workspace::openUrl("https://example.org/"));
  EXPECT_EQ(launcher.launches.size(), 1u);
  EXPECT_TRUE(log.contains("could not start xdg-open"));
}

TEST(Workspace, SetLauncherReturnsThePreviousOne) {
  int calls = 0;
  auto counting = [&](const std::string&, const std::vector<std::string>&) {
    ++calls;
    return true;
  };
  // The launcher is shared by the whole process and this one refers to the local `calls`, so the
  // original must be back before the test returns. An ASSERT in between could return early and
  // leave a dangling reference.
  auto original = Workspace::setLauncher(counting);
  {
    RecordingLauncher nested;
    Workspace::openUrl("https://example.org/");
    EXPECT_EQ(nested.launches.size(), 1u);
  }
  // The nested recorder put the counting launcher back.
  Workspace::openUrl("https://example.org/");
  EXPECT_EQ(calls, 1);
  Workspace::setLauncher(original);
}

TEST(Workspace, OpensProgramsAndDesktopEntriesWithAnArgumentVector) {
  testing_support::TempFolder folder;
  auto program = folder.write("My Program", "#!/bin/sh\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // The program's path is quoted because its name contains a space; unquoted, it would split into
  // two words.
  auto entry = folder.write("app.desktop",
                            "[Desktop Entry]\nType=Application\nExec=\"" + program.string() + "\" --open %U '$(x)'\n");
  RecordingLauncher launcher;
  EXPECT_TRUE(Workspace::openApplication(program.string()));
  EXPECT_TRUE(Workspace::openApplication(entry.string()));
  ASSERT_EQ(launcher.launches.size(), 2u);
  EXPECT_EQ(launcher.launches[0].program, program.string());
  EXPECT_TRUE(launcher.launches[0].arguments.empty());
  EXPECT_EQ(launcher.launches[1].program, program.string());
  // %U disappears because no address is passed, and the single quotes stay as plain characters:
  // only double quotes group words here.
  EXPECT_EQ(launcher.launches[1].arguments, (std::vector<std::string>{"--open", "'$(x)'"}));
}

TEST(Workspace, OpensNothingThatIsNeitherAProgramNorAnEntryWithACommand) {
  testing_support::TempFolder folder;
  auto plain = folder.write("notes.txt", "text");
  auto noExec = folder.write("none.desktop", "[Desktop Entry]\nType=Application\n");
  RecordingLauncher launcher;
  LogCapture log;
  // In order: a file that is not executable, an entry without Exec, a folder, a missing path and
  // an empty one. The log is read once after the loop, so it proves a report for at least one of
  // them.
  for (auto path :
       {plain.string(), noExec.string(), folder.path().string(), (folder.path() / "missing").string(), std::string()}) {
    EXPECT_FALSE(Workspace::openApplication(path)) << path;
  }
  EXPECT_TRUE(launcher.launches.empty());
  EXPECT_TRUE(log.contains("cannot open"));
}
