// Desktop-file identifiers, localized keys, AppStream versions and the
// workspace's folder and program starts (recorded, never started).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/qt/AppStream.h"
#include "platform/qt/ApplicationEntries.h"
#include "platform/qt/DesktopEntry.h"
#include "platform/qt/Workspace.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using platform::ApplicationEntries;
using platform::AppStreamVersions;

namespace {
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}
}  // namespace

TEST(ApplicationEntries, IdentifiersOfEntriesInSubfolders) {
  testing_support::TempFolder root;
  fs::path first = root.path() / "first", second = root.path() / "second";
  const std::string app = "[Desktop Entry]\nType=Application\nName=A\nExec=a\n";
  write(second / "kde4/konsole.desktop", app);
  write(second / "a-b-c.desktop", app);
  write(first / "a/b-c.desktop", "[Desktop Entry]\nType=Application\nName=A\nExec=a\nHidden=true\n");
  write(first / "plain.desktop", app);
  std::vector<fs::path> folders{first, second};

  EXPECT_EQ(ApplicationEntries::find("kde4-konsole", folders), second / "kde4/konsole.desktop");
  EXPECT_EQ(ApplicationEntries::find("plain", folders), first / "plain.desktop");
  // The first folder decides, also when its entry hides the identifier.
  EXPECT_EQ(ApplicationEntries::find("a-b-c", folders), std::nullopt);
  for (const char* bad : {"", "../x", ".hidden", "a/b"})
    EXPECT_EQ(ApplicationEntries::find(bad, folders), std::nullopt);

  EXPECT_EQ(ApplicationEntries::identifierOf(second / "kde4/konsole.desktop", folders), "kde4-konsole");
  EXPECT_EQ(ApplicationEntries::identifierOf(root.path() / "elsewhere/x.desktop", folders), "x");
  EXPECT_EQ(ApplicationEntries::identifierOf(root.path() / "x.txt", folders), std::nullopt);

  std::vector<std::string> ids;
  for (const auto& e : ApplicationEntries::scan(folders)) ids.push_back(e.identifier);
  EXPECT_EQ(ids, (std::vector<std::string>{"kde4-konsole", "plain"}));
}

TEST(DesktopEntryLocale, KeysMostSpecificFirst) {
  using Keys = std::vector<std::string>;
  EXPECT_EQ(platform::localeKeys("de_DE.UTF-8@euro"), (Keys{"de_DE@euro", "de_DE", "de@euro", "de"}));
  EXPECT_EQ(platform::localeKeys("sr@latin"), (Keys{"sr@latin", "sr"}));
  EXPECT_EQ(platform::localeKeys("pt_BR"), (Keys{"pt_BR", "pt"}));
  EXPECT_EQ(platform::localeKeys("C.UTF-8"), Keys{});
  EXPECT_EQ(platform::localeKeys(""), Keys{});
  auto entry = platform::DesktopEntry::parse("[Desktop Entry]\nName=Plain\nName[de]=Deutsch\nName[de_CH]=Schweiz\n");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->localizedValue("Name", "de_CH.UTF-8"), "Schweiz");
  EXPECT_EQ(entry->localizedValue("Name", "de_AT"), "Deutsch");
  EXPECT_EQ(entry->localizedValue("Name", "fr_FR"), "Plain");
}

TEST(AppStream, TheNewestReleaseOfAComponent) {
  auto parsed = [](const std::string& body) {
    return AppStreamVersions::parse("<?xml version=\"1.0\"?><component><id>org.example.App.desktop</id>" + body +
                                    "</component>");
  };
  struct Case {
    std::string releases;
    std::optional<std::string> version;
  };
  for (const auto& [releases, version] : std::vector<Case>{
           {"", std::nullopt},
           {"<releases><release version=\"1.0\"/><release version=\"0.9\"/></releases>", "1.0"},
           {"<releases><release version=\"1.0\" date=\"2020-01-01\"/><release version=\"2.0\" "
            "date=\"2021-06-01\"/></releases>",
            "2.0"},
           {"<releases><release version=\"3.0\" timestamp=\"1700000000\"/><release version=\"2.0\" "
            "date=\"2021-06-01\"/></releases>",
            "3.0"},
       }) {
    auto component = parsed(releases);
    ASSERT_TRUE(component) << releases;
    EXPECT_EQ(component->version, version) << releases;
    EXPECT_EQ(component->desktopIds, std::vector<std::string>{"org.example.App"});
  }
  EXPECT_FALSE(AppStreamVersions::parse("<notacomponent/>"));
  EXPECT_FALSE(AppStreamVersions::parse("<component><id>x</id>"));
  EXPECT_FALSE(AppStreamVersions::parse("\xFF"));

  testing_support::TempFolder root;
  write(root.path() / "current/meta/snap.yaml", "name: example\nversion: '5.1'\nsummary: x\n");
  EXPECT_EQ(AppStreamVersions::snapVersion(root.path()), "5.1");
  EXPECT_EQ(AppStreamVersions::snapVersion(root.path() / "missing"), std::nullopt);
}

TEST(WorkspaceFolders, FoldersOpenWithTheirFileUriAndProgramsMustExist) {
  testing_support::TempFolder folder;
  fs::create_directories(folder.path() / "a b");
  testing_support::RecordingLauncher launcher;
  EXPECT_TRUE(platform::Workspace::openFolder((folder.path() / "a b").string()));
  EXPECT_FALSE(platform::Workspace::openFolder("relative"));
  EXPECT_FALSE(platform::Workspace::openFolder(folder.write("file", "x").string()));
  EXPECT_TRUE(platform::Workspace::startProgram("sh", {"-c", "true"}));
  EXPECT_FALSE(platform::Workspace::startProgram("ostravo-no-such-program", {}));
  ASSERT_EQ(launcher.launches.size(), 2u);
  EXPECT_EQ(launcher.launches[0].program, "xdg-open");
  EXPECT_EQ(launcher.launches[0].arguments, std::vector<std::string>{"file://" + folder.path().string() + "/a%20b"});
  EXPECT_EQ(launcher.launches[1].program, "sh");
}
