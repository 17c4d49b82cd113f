// Folder permissions, secure folders, privacy permissions and the settings
// pages of the desktop (recorded, never started).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "Hostara/Permissions/FolderBookmark.h"
#include "Hostara/Permissions/FolderPermissions.h"
#include "Hostara/Permissions/Permissions.h"
#include "Hostara/Permissions/SecureFolders.h"
#include "Hostara/SystemSettings/SystemSettings.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ui/QtTestApp.h"

namespace fs = std::filesystem;
using Hostara::FolderBookmark;
using Hostara::FolderPermissions;
using Hostara::SecureFolders;

namespace {

// Copies by length, so zero bytes within the text are kept.
std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

class FolderStores : public testing::Test {
 protected:
  FolderStores() : root_(folder_.path() / "defaults") {}
  // Fetches the suite anew on each call, so what one user of it wrote is read back through
  // another.
  std::shared_ptr<platform::UserDefaults> defaults() { return platform::UserDefaults::suite("permissions"); }
  fs::path makeFolder(const std::string& name) {
    fs::path p = folder_.path() / name;
    fs::create_directories(p);
    return p;
  }
  // Reads the list as it is stored, past FolderPermissions. An absent list counts as empty, and an
  // element that is not a text makes std::get throw.
  std::vector<std::string> storedList() {
    std::vector<std::string> list;
    if (auto array = defaults()->arrayValue(FolderPermissions::key)) {
      for (const auto& v : *array) list.push_back(std::get<std::string>(v.value));
    }
    return list;
  }

  // Declared before root_, which is built from its path. Members are destroyed in reverse order,
  // so the defaults' root goes before the folder it lies in.
  testing_support::TempFolder folder_;
  platform::ScopedDefaultsRoot root_;
};

}  // namespace

TEST_F(FolderStores, ABookmarkIsThePathWithItsDeviceAndInode) {
  fs::path a = makeFolder("a");
  // Appending "" gives the path a trailing slash. The bookmark drops it, so both spellings name
  // the same folder.
  auto bookmark = FolderBookmark::make(a / "");
  ASSERT_TRUE(bookmark);
  EXPECT_EQ(bookmark->path(), a);
  auto back = FolderBookmark::fromData(bookmark->data());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->path(), a);
  EXPECT_EQ(back->identity(), bookmark->identity());
  EXPECT_EQ(back->resolve(), FolderBookmark::Resolution::resolved);

  // The moved folder keeps its inode, but resolving goes by the path and does not look for the
  // folder elsewhere.
  fs::rename(a, folder_.path() / "moved");
  EXPECT_EQ(back->resolve(), FolderBookmark::Resolution::missing);
  // Another folder under the same path is not the one granted (the first
  // one still exists, so the new one cannot have its inode).
  fs::create_directories(a);
  EXPECT_EQ(back->resolve(), FolderBookmark::Resolution::stale);

  // A relative path, a file and a path where nothing exists are each refused.
  EXPECT_FALSE(FolderBookmark::make("relative"));
  EXPECT_FALSE(FolderBookmark::make(folder_.write("file", "x")));
  EXPECT_FALSE(FolderBookmark::make(folder_.path() / "missing"));
}

TEST_F(FolderStores, StoredDataIsReadBackOnlyInItsForm) {
  // The accepted form is a first line with the version 1, three lines of numbers and an absolute
  // path. The cases break it one by one: another version, a number left out, a relative path, a
  // letter or nothing for a number, a number beyond 64 bits, a path with "..", a zero byte and
  // data over the size limit. The length 27 is given because a plain C string would end before the
  // zero byte: 24 bytes up to the path, then "/a" and the zero.
  for (const std::string& bad : {
           std::string(""),
           std::string("folder-bookmark 2\n1\n2\n0\n/a"),
           std::string("folder-bookmark 1\n1\n2\n/a"),
           std::string("folder-bookmark 1\n1\n2\n0\nrelative"),
           std::string("folder-bookmark 1\nx\n2\n0\n/a"),
           std::string("folder-bookmark 1\n1\n\n0\n/a"),
           std::string("folder-bookmark 1\n1\n99999999999999999999999\n0\n/a"),
           std::string("folder-bookmark 1\n1\n2\n0\n/a/../b"),
           std::string("folder-bookmark 1\n1\n2\n0\n/a\0b", 27),
           "folder-bookmark 1\n1\n2\n0\n/" + std::string(FolderBookmark::maximumBytes, 'a'),
       }) {
    EXPECT_FALSE(FolderBookmark::fromData(bytes(bad))) << bad;
  }
  // The path is the rest of the data after the fourth line break, so it may itself hold spaces and
  // line breaks.
  EXPECT_TRUE(FolderBookmark::fromData(bytes("folder-bookmark 1\n1\n2\n0\n/a b\nc")));
}

TEST_F(FolderStores, StoringRestoringAndForgetting) {
  fs::path a = makeFolder("a"), b = makeFolder("b");
  {
    FolderPermissions permissions(defaults());
    EXPECT_EQ(permissions.count(), 0);
    // Asking for no folders at all is granted even with an empty store.
    EXPECT_TRUE(permissions.hasAccessToAll({}));
    EXPECT_FALSE(permissions.hasAccessToAll({a}));
    EXPECT_TRUE(permissions.store(a));
    // Storing a folder again adds its path to the list a second time but no second folder. Hence
    // count() is 2 while keys() holds three paths.
    EXPECT_TRUE(permissions.store(a));
    EXPECT_TRUE(permissions.store(b / ""));
    EXPECT_EQ(permissions.count(), 2);
    EXPECT_EQ(permissions.keys(), (std::vector<std::string>{a.string(), a.string(), b.string()}));
    EXPECT_EQ(storedList(), permissions.keys());
    EXPECT_TRUE(permissions.hasAccessToAll({a, b}));
    // A folder that cannot be bookmarked is refused.
    EXPECT_FALSE(permissions.store(folder_.path() / "missing"));
  }
  {
    // A new store restores both from the defaults.
    FolderPermissions permissions(defaults());
    EXPECT_EQ(permissions.count(), 2);
    EXPECT_TRUE(permissions.hasAccess(a));
    // Takes out both entries of the path and also the bookmark data kept under the path as its
    // key.
    permissions.removePath(a.string());
    EXPECT_FALSE(permissions.hasAccess(a));
    EXPECT_EQ(permissions.keys(), std::vector<std::string>{b.string()});
    EXPECT_EQ(storedList(), std::vector<std::string>{b.string()});
    EXPECT_FALSE(defaults()->dataValue(a.string()));
    // Forgetting a path never granted removes its value and keeps the list.
    defaults()->set("/unrelated", std::string("x"));
    permissions.removePath("/unrelated");
    EXPECT_FALSE(defaults()->object("/unrelated"));
    EXPECT_EQ(storedList(), std::vector<std::string>{b.string()});
    permissions.removeAll();
    EXPECT_EQ(permissions.count(), 0);
    EXPECT_TRUE(storedList().empty());
  }
}

TEST_F(FolderStores, WhatCannotBeRestoredIsSkipped) {
  fs::path kept = makeFolder("kept"), gone = makeFolder("gone"), replaced = makeFolder("replaced");
  {
    FolderPermissions permissions(defaults());
    for (const auto& f : {kept, gone, replaced}) ASSERT_TRUE(permissions.store(f));
  }
  fs::remove(gone);
  // Moves the granted folder away, and the new folder made under its path has another inode. The
  // bookmark is then stale, not missing.
  fs::rename(replaced, folder_.path() / "moved");
  makeFolder("replaced");
  defaults()->set("/listed/without/data", platform::PlistArray{});
  auto list = *defaults()->arrayValue(FolderPermissions::key);
  list.emplace_back(std::string("/listed/without/data"));
  list.emplace_back(std::string("/damaged"));
  defaults()->set(FolderPermissions::key, list);
  defaults()->set("/listed/without/data", std::string("not data"));
  // The data is well formed but names /elsewhere, while it is stored under /damaged. A bookmark
  // whose path differs from its key is not accepted.
  defaults()->set("/damaged", bytes("folder-bookmark 1\n1\n2\n0\n/elsewhere"));
  // Must be in place before the store is built, because restoring and its log lines happen in the
  // constructor.
  testing_support::LogCapture log;
  FolderPermissions permissions(defaults());
  EXPECT_EQ(permissions.keys(), std::vector<std::string>{kept.string()});
  EXPECT_TRUE(log.contains("is gone"));
  EXPECT_TRUE(log.contains("damaged"));
  // The list keeps them until it is next written.
  EXPECT_EQ(storedList().size(), 5u);

  // A list holding anything but texts restores nothing.
  defaults()->set(FolderPermissions::key, platform::PlistArray{std::string(kept.string()), std::int64_t{1}});
  EXPECT_EQ(FolderPermissions(defaults()).count(), 0);
}

TEST_F(FolderStores, AFailedStoreIsReportedAsFailed) {
  fs::path a = makeFolder("a");
  // The defaults' folder is a file: nothing can be written there.
  folder_.write("blocked", "");
  // Takes the place of the fixture's root for the rest of the test. The suite is fetched after it,
  // so its writes go to the blocked place.
  platform::ScopedDefaultsRoot blocked(folder_.path() / "blocked");
  FolderPermissions permissions(platform::UserDefaults::suite("permissions"));
  EXPECT_FALSE(permissions.store(a));
  // A grant that could not be saved is not kept in memory either, so the store does not claim
  // access that would be lost at the next start.
  EXPECT_EQ(permissions.count(), 0);
  EXPECT_TRUE(permissions.keys().empty());
  EXPECT_FALSE(SecureFolders::store(a, "blockedKey"));
  EXPECT_FALSE(SecureFolders::hasAccess(a));
}

TEST_F(FolderStores, SecureFoldersUnderCallerKeys) {
  fs::path a = makeFolder("a"), b = makeFolder("b");
  // As in FolderPermissions, an empty list is granted.
  EXPECT_TRUE(SecureFolders::hasAccessToAll({}));
  ASSERT_TRUE(SecureFolders::store(a, "first"));
  // The same folder may be kept under several keys. Here the caller picks the key, and the path
  // does not serve as one.
  ASSERT_TRUE(SecureFolders::store(a, "second"));
  ASSERT_TRUE(SecureFolders::store(b, "third"));
  auto standard = platform::UserDefaults::standard();
  EXPECT_TRUE(standard->dataValue("first"));
  EXPECT_TRUE(standard->dataValue("second"));
  EXPECT_TRUE(SecureFolders::hasAccessToAll({a, b}));

  SecureFolders::stopAccessing(a);
  SecureFolders::stopAccessing(b);
  EXPECT_FALSE(SecureFolders::hasAccess(a));
  // Stopping did not remove the bookmarks; restoring some keys restores those.
  SecureFolders::restoreAll({"missing", "first"});
  EXPECT_TRUE(SecureFolders::hasAccess(a));
  EXPECT_FALSE(SecureFolders::hasAccess(b));

  // A replaced folder is not restored and its bookmark stays.
  fs::rename(b, folder_.path() / "moved");
  makeFolder("b");
  EXPECT_FALSE(SecureFolders::restore("third"));
  EXPECT_TRUE(standard->dataValue("third"));

  // "never" was not stored. Removing it does no harm, and "second" keeps its bookmark of the same
  // folder as "first".
  SecureFolders::removeBookmarks({"first", "third", "never"});
  EXPECT_FALSE(standard->object("first"));
  EXPECT_FALSE(standard->object("third"));
  EXPECT_TRUE(standard->dataValue("second"));
  EXPECT_TRUE(SecureFolders::hasAccess(a));  // removing bookmarks does not stop access
  // Access is held for the whole process and not by an object, so it is given up here and does not
  // reach later tests.
  SecureFolders::stopAccessing(a);
}

TEST(PrivacyPermissions, PagesByRawValueAndFullDiskAccessOutsideASandbox) {
  EXPECT_EQ(Hostara::privacyPageFromRawValue("Privacy_Camera"), Hostara::PrivacyPage::Camera);
  // Raw values match by exact case, and anything else gives no page.
  EXPECT_EQ(Hostara::privacyPageFromRawValue("privacy_camera"), std::nullopt);
  EXPECT_EQ(Hostara::rawValue(Hostara::PrivacyPage::allFiles), "Privacy_AllFiles");
  EXPECT_EQ(Hostara::rawValue(Hostara::PrivacyPage::privacy), "Privacy");
  // Unsets the variable that snapd sets for its programs, so that a run started from within a snap
  // is not taken for a sandboxed one.
  testing_support::ScopedEnvironment env("SNAP_NAME", std::nullopt);
  // The tests run outside any sandbox.
  EXPECT_TRUE(Hostara::Permissions::hasFullDiskAccess());
  EXPECT_FALSE(Hostara::Permissions::canReadTccDatabase());
}

namespace {

// A fixture desktop: XDG folders with some settings pages' entries, and a
// folder of programs on PATH that stand for the settings programs.
class SettingsDesktop : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::qtApplication();
    bin_ = xdg_.root() / "bin";
    fs::create_directories(bin_);
    for (const char* program : {"gnome-control-center", "systemsettings"}) {
      std::ofstream(bin_ / program) << "#!/bin/sh\nexit 0\n";
      // A newly written file is not executable. The permission lets it pass as an installed
      // program when PATH is searched.
      fs::permissions(bin_ / program, fs::perms::owner_all);
    }
    env_.set("PATH", bin_.string() + ":/usr/bin:/bin");
    // Of the GNOME pages opened in these tests, only privacy has an entry here. The others must be
    // reached by starting the settings program with the panel's name.
    std::ofstream(xdg_.systemApplications() / "gnome-privacy-panel.desktop")
        << "[Desktop Entry]\nType=Application\nName=Privacy\nExec=gnome-control-center privacy\nNoDisplay=true\n";
    std::ofstream(xdg_.systemApplications() / "kcm_flatpak.desktop")
        << "[Desktop Entry]\nType=Application\nName=Flatpak\nExec=systemsettings kcm_flatpak\n";
  }

  // Reduces the recorded launches to program and arguments, so a whole sequence can be compared in
  // one check.
  std::vector<std::pair<std::string, std::vector<std::string>>> launches() const {
    std::vector<std::pair<std::string, std::vector<std::string>>> result;
    for (const auto& l : launcher_.launches) result.emplace_back(l.program, l.arguments);
    return result;
  }

  testing_support::ScopedXdgFolders xdg_;
  testing_support::ScopedEnvironment env_;
  testing_support::RecordingLauncher launcher_;
  fs::path bin_;
};

using Launches = std::vector<std::pair<std::string, std::vector<std::string>>>;

}  // namespace

TEST_F(SettingsDesktop, GnomeOpensPanelsThroughTheirEntriesOrTheProgram) {
  // The variable holds a list separated by colons. GNOME is recognised although it is not the
  // first name.
  env_.set("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
  EXPECT_EQ(Hostara::SystemSettings::currentDesktop(), Hostara::SettingsDesktop::gnome);
  EXPECT_TRUE(Hostara::SystemSettings::openPage(Hostara::SystemSettingsPage::privacy));
  EXPECT_TRUE(Hostara::SystemSettings::openPage(Hostara::SystemSettingsPage::sharing));
  EXPECT_TRUE(Hostara::SystemSettings::openPage(Hostara::SystemSettingsPage::fullDiskAccess));
  EXPECT_TRUE(Hostara::Permissions::openPrivacySettings(Hostara::PrivacyPage::Camera));
  EXPECT_TRUE(Hostara::Permissions::openNotificationSettings());
  EXPECT_TRUE(Hostara::SystemSettings::open());
  // One launch per call above, in order. Full disk access leads to the "applications" panel, and
  // open() starts the program without arguments.
  EXPECT_EQ(launches(), (Launches{{"gnome-control-center", {"privacy"}},
                                  {"gnome-control-center", {"sharing"}},
                                  {"gnome-control-center", {"applications"}},
                                  {"gnome-control-center", {"camera"}},
                                  {"gnome-control-center", {"notifications"}},
                                  {"gnome-control-center", {}}}));
  testing_support::LogCapture log;
  EXPECT_FALSE(Hostara::Permissions::openPrivacySettings(Hostara::PrivacyPage::Contacts));
  EXPECT_TRUE(log.contains("has no such page"));
  // Still the six launches from before: the refused page started nothing.
  EXPECT_EQ(launches().size(), 6u);
}

TEST_F(SettingsDesktop, KdeOpensModulesAndLacksSomePages) {
  env_.set("XDG_CURRENT_DESKTOP", "KDE");
  EXPECT_TRUE(Hostara::SystemSettings::openPage(Hostara::SystemSettingsPage::fullDiskAccess));
  EXPECT_TRUE(Hostara::SystemSettings::openPage(Hostara::SystemSettingsPage::privacy));
  testing_support::LogCapture log;
  EXPECT_FALSE(Hostara::SystemSettings::openPage(Hostara::SystemSettingsPage::sharing));
  EXPECT_TRUE(log.contains("sharing settings were not opened"));
  // The kcm_flatpak module has an entry in the fixture and kcm_recentFiles has none, yet both end
  // up as arguments of systemsettings.
  EXPECT_EQ(launches(), (Launches{{"systemsettings", {"kcm_flatpak"}}, {"systemsettings", {"kcm_recentFiles"}}}));
  EXPECT_TRUE(Hostara::SystemSettings::icon());
}

TEST_F(SettingsDesktop, CinnamonXfceMateAndLxqtOpenThePagesTheyHave) {
  for (const char* program :
       {"cinnamon-settings", "xfce4-settings-manager", "xfce4-notifyd-config", "xfce4-display-settings",
        "mate-control-center", "mate-notification-properties", "mate-keyboard-properties", "lxqt-config",
        "lxqt-config-notificationd", "lxqt-config-monitor", "lxqt-config-input"}) {
    std::ofstream(bin_ / program) << "#!/bin/sh\nexit 0\n";
    fs::permissions(bin_ / program, fs::perms::owner_all);
  }
  using Open = std::function<bool()>;
  const Open notifications = [] { return Hostara::Permissions::openNotificationSettings(); };
  const Open privacy = [] { return Hostara::SystemSettings::openPage(Hostara::SystemSettingsPage::privacy); };
  const Open sharing = [] { return Hostara::SystemSettings::openPage(Hostara::SystemSettingsPage::sharing); };
  const Open display = [] { return Hostara::SystemSettings::openPanel("display", std::nullopt, "display"); };
  const Open keyboard = [] { return Hostara::SystemSettings::openPanel("keyboard", std::nullopt, "keyboard"); };
  const Open network = [] { return Hostara::SystemSettings::openPanel("network", std::nullopt, "network"); };
  const Open start = [] { return Hostara::SystemSettings::open(); };
  using Launch = std::pair<std::string, std::vector<std::string>>;
  // Each row names the desktop, the call to make and the launch expected from it. Cinnamon passes
  // the page as an argument to one program, while the other three desktops start a separate
  // program for each page.
  struct Case {
    const char* desktop;
    Hostara::SettingsDesktop kind;
    Open open;
    std::optional<Launch> launch;  // absent: the desktop lacks the page
  } cases[] = {
      {"X-Cinnamon", Hostara::SettingsDesktop::cinnamon, notifications, Launch{"cinnamon-settings", {"notifications"}}},
      {"X-Cinnamon", Hostara::SettingsDesktop::cinnamon, privacy, Launch{"cinnamon-settings", {"privacy"}}},
      {"X-Cinnamon", Hostara::SettingsDesktop::cinnamon, network, Launch{"cinnamon-settings", {"network"}}},
      {"X-Cinnamon", Hostara::SettingsDesktop::cinnamon, sharing, std::nullopt},
      {"X-Cinnamon", Hostara::SettingsDesktop::cinnamon, start, Launch{"cinnamon-settings", {}}},
      {"XFCE", Hostara::SettingsDesktop::xfce, notifications, Launch{"xfce4-notifyd-config", {}}},
      {"XFCE", Hostara::SettingsDesktop::xfce, display, Launch{"xfce4-display-settings", {}}},
      {"XFCE", Hostara::SettingsDesktop::xfce, privacy, std::nullopt},
      {"XFCE", Hostara::SettingsDesktop::xfce, network, std::nullopt},
      {"XFCE", Hostara::SettingsDesktop::xfce, start, Launch{"xfce4-settings-manager", {}}},
      {"MATE", Hostara::SettingsDesktop::mate, notifications, Launch{"mate-notification-properties", {}}},
      {"MATE", Hostara::SettingsDesktop::mate, keyboard, Launch{"mate-keyboard-properties", {}}},
      {"MATE", Hostara::SettingsDesktop::mate, sharing, std::nullopt},
      {"MATE", Hostara::SettingsDesktop::mate, start, Launch{"mate-control-center", {}}},
      {"LXQt", Hostara::SettingsDesktop::lxqt, notifications, Launch{"lxqt-config-notificationd", {}}},
      {"LXQt", Hostara::SettingsDesktop::lxqt, display, Launch{"lxqt-config-monitor", {}}},
      {"LXQt", Hostara::SettingsDesktop::lxqt, keyboard, Launch{"lxqt-config-input", {}}},
      {"LXQt", Hostara::SettingsDesktop::lxqt, privacy, std::nullopt},
      {"LXQt", Hostara::SettingsDesktop::lxqt, start, Launch{"lxqt-config", {}}},
  };
  for (const Case& c : cases) {
    env_.set("XDG_CURRENT_DESKTOP", c.desktop);
    EXPECT_EQ(Hostara::SystemSettings::currentDesktop(), c.kind) << c.desktop;
    // The launcher belongs to the fixture, so launches of the row before are cleared. The log
    // capture is new in each round for the same reason: an old "has no such page" must not satisfy
    // a later row.
    launcher_.launches.clear();
    testing_support::LogCapture log;
    // The return value tells whether a page was opened, so it has to agree with the row having a
    // launch.
    EXPECT_EQ(c.open(), c.launch.has_value()) << c.desktop;
    if (c.launch) {
      EXPECT_EQ(launches(), (Launches{*c.launch})) << c.desktop;
    } else {
      EXPECT_TRUE(launches().empty()) << c.desktop;
      EXPECT_TRUE(log.contains("has no such page")) << c.desktop;
    }
  }
  // A page program that is not installed: false, with a log line.
  env_.set("XDG_CURRENT_DESKTOP", "XFCE");
  testing_support::LogCapture log;
  // Xfce does have a keyboard page, so the message differs from the one for network above, which
  // Xfce lacks altogether.
  EXPECT_FALSE(Hostara::SystemSettings::openPanel("keyboard", std::nullopt, "keyboard"));
  EXPECT_TRUE(log.contains("not installed"));
}

TEST_F(SettingsDesktop, AnUnknownDesktopOrAMissingProgramOpensNothing) {
  testing_support::LogCapture log;
  env_.set("XDG_CURRENT_DESKTOP", "Hyprland");
  // On a desktop that is not known, neither a page nor the settings' start page can be opened. An
  // unset variable is treated the same way for a page.
  EXPECT_FALSE(Hostara::SystemSettings::openPage(Hostara::SystemSettingsPage::privacy));
  EXPECT_FALSE(Hostara::SystemSettings::open());
  env_.set("XDG_CURRENT_DESKTOP", std::nullopt);
  EXPECT_FALSE(Hostara::SystemSettings::openPage(Hostara::SystemSettingsPage::privacy));
  EXPECT_TRUE(launches().empty());
  // GNOME without its settings program installed.
  env_.set("XDG_CURRENT_DESKTOP", "GNOME");
  // The sharing page has no entry in the fixture, so opening it depends on finding the program,
  // and this PATH leads nowhere.
  env_.set("PATH", "/nonexistent");
  EXPECT_FALSE(Hostara::SystemSettings::openPage(Hostara::SystemSettingsPage::sharing));
  EXPECT_TRUE(log.contains("not installed"));
  // The icon is there even when no settings program can be found.
  EXPECT_TRUE(Hostara::SystemSettings::icon());
}
