// Desktop-file identifiers, localized keys, AppStream versions and the
// workspace's folder and program starts (recorded, never started).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/qt/AppStream.h"
#include "platform/qt/ApplicationEntries.h"
#include "platform/qt/DesktopEntry.h"
#include "platform/qt/Workspace.h"
#include "tests/support/PipeWatchdog.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using platform::ApplicationEntries;
using platform::AppStreamVersions;

namespace {
// Output streams don't create folders, so the parent folders come first; they may already exist,
// which lets one test write several files into the same tree.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}
}  // namespace

// Folders are searched in the order given, and a dash in an identifier may be a folder separator
// or part of a name: "kde4-konsole" leads to kde4/konsole.desktop, while "plain" is a file
// directly in its folder.
TEST(ApplicationEntries, IdentifiersOfEntriesInSubfolders) {
  testing_support::TempFolder root;
  fs::path first = root.path() / "first", second = root.path() / "second";
  const std::string app = "[Desktop Entry]\nType=Application\nName=A\nExec=a\n";
  write(second / "kde4/konsole.desktop", app);
  write(second / "a-b-c.desktop", app);
  // The path a/b-c.desktop flattens to a-b-c, the same identifier as a-b-c.desktop in the second
  // folder, so the two compete although their paths differ.
  write(first / "a/b-c.desktop", "[Desktop Entry]\nType=Application\nName=A\nExec=a\nHidden=true\n");
  write(first / "plain.desktop", app);
  std::vector<fs::path> folders{first, second};

  EXPECT_EQ(ApplicationEntries::find("kde4-konsole", folders), second / "kde4/konsole.desktop");
  EXPECT_EQ(ApplicationEntries::find("plain", folders), first / "plain.desktop");
  // The first folder decides, also when its entry hides the identifier.
  EXPECT_EQ(ApplicationEntries::find("a-b-c", folders), std::nullopt);
  // An empty identifier, one with a slash and one that begins with a dot are refused outright.
  for (const char* bad : {"", "../x", ".hidden", "a/b"})
    EXPECT_EQ(ApplicationEntries::find(bad, folders), std::nullopt);

  // The way back from path to identifier: the part below a listed folder is joined with dashes, a
  // desktop file outside them gives its bare name, and another extension gives nothing.
  EXPECT_EQ(ApplicationEntries::identifierOf(second / "kde4/konsole.desktop", folders), "kde4-konsole");
  EXPECT_EQ(ApplicationEntries::identifierOf(root.path() / "elsewhere/x.desktop", folders), "x");
  EXPECT_EQ(ApplicationEntries::identifierOf(root.path() / "x.txt", folders), std::nullopt);

  // The hidden a-b-c is missing here too, although the second folder has a visible entry of that
  // name. The order doesn't follow the folders: "plain" lies in the first one and still comes
  // second.
  std::vector<std::string> ids;
  for (const auto& e : ApplicationEntries::scan(folders)) ids.push_back(e.identifier);
  EXPECT_EQ(ids, (std::vector<std::string>{"kde4-konsole", "plain"}));
}

TEST(ApplicationEntries, IdentifiersNeverLeadOutOfTheApplicationsFolders) {
  // A process may bear any name; each dash of the name can stand for a
  // folder separator. Names that would make an absolute path or climb out
  // with ".." find nothing, though a valid entry lies at that place.
  testing_support::TempFolder root;
  // The subfolder "a" has to exist, or a path through "a/.." would fail for that reason alone.
  // Read with separators, "a-..-..-probe" goes into "a", back out and up to share/probe.desktop,
  // which is a valid entry.
  const fs::path applications = root.path() / "share/applications";
  const std::string app = "[Desktop Entry]\nType=Application\nName=Planted\nExec=planted\n";
  write(applications / "a/inside.desktop", app);
  write(root.path() / "share/probe.desktop", app);
  write(root.path() / "probe.desktop", app);
  // A folder outside, named without dashes so that the name of the process
  // that points there has few of them.
  const fs::path outside = fs::temp_directory_path() / ("ostravoprobe" + std::to_string(::getpid()));
  write(outside / "probe.desktop", app);
  std::string absolute;
  // Iterating an absolute path yields "/" first, which is skipped; the dash before the first real
  // part then stands for the leading slash. Joining a folder with an absolute path drops the
  // folder, so such a name would lead straight to the outside entry.
  for (const auto& part : outside / "probe") {
    if (part != "/") absolute += "-" + part.string();
  }
  ASSERT_LE(std::count(absolute.begin(), absolute.end(), '-'), 8) << "the temporary folder's path has many dashes";

  struct Case {
    std::string identifier;
    std::optional<fs::path> found;
  };
  // The doubled, trailing and "." forms matter because the file system reads a//inside and
  // a/./inside as a/inside. The last row is the control: the plain form is found, so the refusals
  // don't come from a wrong setup.
  const Case cases[] = {
      {absolute, std::nullopt},  // "-tmp-ostravoprobeN-probe": /tmp/ostravoprobeN/probe.desktop
      {"a-..-probe", std::nullopt}, {"a-..-..-probe", std::nullopt}, {"a-.-inside", std::nullopt},
      {"a--inside", std::nullopt},  {"a-inside-", std::nullopt},     {"a-inside", applications / "a/inside.desktop"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ApplicationEntries::find(c.identifier, {applications}), c.found) << c.identifier;
  }
  // This folder lies beside the test's own temporary folder, not in it, so it has to be removed
  // separately.
  fs::remove_all(outside);
}

TEST(ApplicationEntries, ReadersOfOtherProgramsFilesNeverWaitNorReadWithoutEnd) {
  // Whatever lies where an entry or metainfo file is expected: a pipe (whose
  // open waits for a writer), a link to a file whose size reads as 0 but
  // which never ends, a device, a folder. Each is passed over at once.
  testing_support::TempFolder root;
  struct Thing {
    const char* label;
    std::function<bool(const fs::path&)> plant;
  };
  const Thing things[] = {
      {"a pipe", [](const fs::path& p) { return testing_support::makePipe(p); }},
      {"a link to /proc/self/pagemap",
       [](const fs::path& p) {
         fs::create_symlink("/proc/self/pagemap", p);
         return true;
       }},
      {"a link to /dev/zero",
       [](const fs::path& p) {
         fs::create_symlink("/dev/zero", p);
         return true;
       }},
      {"a folder", [](const fs::path& p) { return fs::create_directory(p); }},
  };
  std::vector<fs::path> pipes;
  int n = 0;
  struct Planted {
    const char* label;
    fs::path share;
    std::string id;
  };
  std::vector<Planted> planted;
  // Each thing gets a numbered share folder of its own, so the same identifier serves for all of
  // them. It is planted under the three names the readers look for: the desktop entry, the
  // metainfo file and the snap's yaml.
  for (const auto& thing : things) {
    const fs::path share = root.path() / std::to_string(n++);
    const std::string id = "org.example.Hostile";
    fs::create_directories(share / "applications");
    fs::create_directories(share / "metainfo");
    fs::create_directories(share / "snap/current/meta");
    for (const fs::path& file : {share / "applications" / (id + ".desktop"),
                                 share / "metainfo" / (id + ".metainfo.xml"), share / "snap/current/meta/snap.yaml"}) {
      ASSERT_TRUE(thing.plant(file)) << thing.label;
      if (std::string(thing.label) == "a pipe") pipes.push_back(file);
    }
    planted.push_back({thing.label, share, id});
  }
  // Created once the pipes exist and before the first read, so that it covers all the readers
  // below.
  testing_support::PipeWatchdog watchdog(pipes, std::chrono::seconds(20));
  for (const auto& p : planted) {
    SCOPED_TRACE(p.label);
    const fs::path entry = p.share / "applications" / (p.id + ".desktop");
    // The same planted things are approached by direct path, by identifier and by going through
    // the whole folder.
    EXPECT_FALSE(platform::DesktopEntry::load(entry));
    EXPECT_FALSE(ApplicationEntries::find(p.id, {p.share / "applications"}));
    EXPECT_TRUE(ApplicationEntries::scan({p.share / "applications"}).empty());
    EXPECT_FALSE(AppStreamVersions::parseFile(p.share / "metainfo" / (p.id + ".metainfo.xml")));
    EXPECT_FALSE(AppStreamVersions::versionIn(p.share, p.id));
    EXPECT_FALSE(AppStreamVersions::load({p.share}).version(p.id));
    EXPECT_FALSE(AppStreamVersions::snapVersion(p.share / "snap"));
  }
  // The watchdog is finished before it is asked whether it fired, so the answer covers the whole
  // loop.
  watchdog.finish();
  EXPECT_FALSE(watchdog.fired()) << "a reader waited on a pipe";
}

TEST(DesktopEntryLocale, KeysMostSpecificFirst) {
  using Keys = std::vector<std::string>;
  // The codeset is dropped and the modifier kept, and a country with a modifier outranks the
  // country alone: de_DE.UTF-8@euro is tried as de_DE@euro, de_DE, de@euro and de. The C locale
  // and an empty one give no keys, which leaves the plain value.
  EXPECT_EQ(platform::localeKeys("de_DE.UTF-8@euro"), (Keys{"de_DE@euro", "de_DE", "de@euro", "de"}));
  EXPECT_EQ(platform::localeKeys("sr@latin"), (Keys{"sr@latin", "sr"}));
  EXPECT_EQ(platform::localeKeys("pt_BR"), (Keys{"pt_BR", "pt"}));
  EXPECT_EQ(platform::localeKeys("C.UTF-8"), Keys{});
  EXPECT_EQ(platform::localeKeys(""), Keys{});
  auto entry = platform::DesktopEntry::parse("[Desktop Entry]\nName=Plain\nName[de]=Deutsch\nName[de_CH]=Schweiz\n");
  ASSERT_TRUE(entry);
  // An exact country match wins; de_AT has no key of its own and falls back to "de", and French,
  // with neither, to the unlocalized name.
  EXPECT_EQ(entry->localizedValue("Name", "de_CH.UTF-8"), "Schweiz");
  EXPECT_EQ(entry->localizedValue("Name", "de_AT"), "Deutsch");
  EXPECT_EQ(entry->localizedValue("Name", "fr_FR"), "Plain");
}

TEST(AppStream, TheNewestReleaseOfAComponent) {
  // The identifier carries the .desktop suffix here, while desktopIds is expected without it.
  auto parsed = [](const std::string& body) {
    return AppStreamVersions::parse("<?xml version=\"1.0\"?><component><id>org.example.App.desktop</id>" + body +
                                    "</component>");
  };
  struct Case {
    std::string releases;
    std::optional<std::string> version;
  };
  // With dates the position in the list doesn't decide: 2.0 stands second and wins by its later
  // date. A timestamp is compared with dates as well: 1700000000 seconds after 1970 fall in
  // November 2023, later than June 2021.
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
  // Another root element, an element left open and a byte that is not UTF-8 each make the whole
  // text unusable, rather than giving a component without a version.
  EXPECT_FALSE(AppStreamVersions::parse("<notacomponent/>"));
  EXPECT_FALSE(AppStreamVersions::parse("<component><id>x</id>"));
  EXPECT_FALSE(AppStreamVersions::parse("\xFF"));

  testing_support::TempFolder root;
  // The quotes round the version belong to YAML, not to the value.
  write(root.path() / "current/meta/snap.yaml", "name: example\nversion: '5.1'\nsummary: x\n");
  EXPECT_EQ(AppStreamVersions::snapVersion(root.path()), "5.1");
  EXPECT_EQ(AppStreamVersions::snapVersion(root.path() / "missing"), std::nullopt);
}

TEST(WorkspaceFolders, FoldersOpenWithTheirFileUriAndProgramsMustExist) {
  testing_support::TempFolder folder;
  fs::create_directories(folder.path() / "a b");
  // Has to exist before the first call, as it records the starts made below.
  testing_support::RecordingLauncher launcher;
  EXPECT_TRUE(platform::Workspace::openFolder((folder.path() / "a b").string()));
  EXPECT_FALSE(platform::Workspace::openFolder("relative"));
  EXPECT_FALSE(platform::Workspace::openFolder(folder.write("file", "x").string()));
  EXPECT_TRUE(platform::Workspace::startProgram("sh", {"-c", "true"}));
  EXPECT_FALSE(platform::Workspace::startProgram("ostravo-no-such-program", {}));
  // Of the five calls only the two successful ones reach the launcher: a relative path, a plain
  // file and an unknown program are refused before that.
  ASSERT_EQ(launcher.launches.size(), 2u);
  EXPECT_EQ(launcher.launches[0].program, "xdg-open");
  EXPECT_EQ(launcher.launches[0].arguments, std::vector<std::string>{"file://" + folder.path().string() + "/a%20b"});
  EXPECT_EQ(launcher.launches[1].program, "sh");
}
