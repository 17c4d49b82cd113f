/*
 * Checks that a program is registered to start at login by means of a desktop entry in the XDG
 * autostart folder. The file itself is the state: status, registering and unregistering go by what
 * it holds at the time of the call, not by what the object did before. A marker key with the
 * item's identifier tells an entry of one's own from a foreign one, and only the former is
 * replaced or removed. The tests point the environment variables at temporary folders first, since
 * the autostart path is derived from them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/qt/DesktopEntry.h"
#include "platform/qt/LoginItem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnvironment.h"

namespace fs = std::filesystem;
using platform::LoginItem;
using platform::LoginItemStatus;
using testing_support::ScopedEnvironment;
using testing_support::ScopedXdgFolders;

namespace {

// A file that can't be opened reads as an empty string.
std::string read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The autostart folder may not exist before the first registration, so it is made here when a test
// plants an entry by hand.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

const char* kId = "com.kelvane.OstravoLauncher";

}  // namespace

TEST(LoginItem, RegisteringWritesAnAutostartEntryThatRunsTheCommandAndRemovingDeletesIt) {
  ScopedXdgFolders xdg;
  LoginItem item(kId, "OstravoLauncher", {"/opt/My Apps/OstravoLauncher", "--application", "/opt/My Apps/Ostravo"});
  fs::path file = xdg.autostart() / "com.kelvane.OstravoLauncher.desktop";
  EXPECT_EQ(item.entryPath(), file);
  EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);

  ASSERT_TRUE(item.registerItem());
  EXPECT_EQ(item.status(), LoginItemStatus::enabled);
  std::string text = read(file);
  // The blank in the path forces quotes round the program and the last argument, while the plain
  // option stays bare; the line break in the search pins the end of the command.
  EXPECT_NE(text.find("Exec=\"/opt/My Apps/OstravoLauncher\" --application \"/opt/My Apps/Ostravo\"\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("X-Ostravo-LoginItem=com.kelvane.OstravoLauncher\n"), std::string::npos);
  auto entry = platform::DesktopEntry::load(file);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->value("Type"), "Application");
  EXPECT_EQ(entry->execArguments(), item.command());
  // Registering made this folder, and it must be open to its owner only. The mask keeps the
  // permission bits and drops the file type that st_mode also holds.
  struct stat folderInfo {};
  ASSERT_EQ(::stat(xdg.autostart().c_str(), &folderInfo), 0);
  EXPECT_EQ(folderInfo.st_mode & 0777, 0700u);

  // Registering again keeps one entry.
  ASSERT_TRUE(item.registerItem());
  EXPECT_EQ(std::distance(fs::directory_iterator(xdg.autostart()), fs::directory_iterator()), 1);

  EXPECT_TRUE(item.unregisterItem());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
  // Removing is about the result, so a missing entry counts as success.
  EXPECT_TRUE(item.unregisterItem());  // nothing left to remove
}

TEST(LoginItem, EntriesWeDidNotWriteAreLeftAsTheyAre) {
  ScopedXdgFolders xdg;
  fs::path file = xdg.autostart() / "com.kelvane.OstravoLauncher.desktop";
  const std::string foreign[] = {
      "[Desktop Entry]\nType=Application\nName=Mine\nExec=/home/me/bin/mine\n",
      // The marker of another item.
      "[Desktop Entry]\nType=Application\nExec=/x\nX-Ostravo-LoginItem=com.kelvane.Other\n",
      // A marker that only contains the identifier.
      "[Desktop Entry]\nType=Application\nExec=/x\nX-Ostravo-LoginItem=com.kelvane.OstravoLauncher.old\n",
      "not a desktop entry at all",
  };
  // A foreign entry counts as not registered, yet it also blocks registering: overwriting it would
  // destroy something the user or another program put there. The marker has to match as a whole,
  // so an identifier with ".old" appended is foreign too.
  for (const auto& text : foreign) {
    write(file, text);
    LoginItem item(kId, "OstravoLauncher", {"/usr/bin/OstravoLauncher"});
    testing_support::LogCapture log;
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered) << text;
    EXPECT_FALSE(item.registerItem()) << text;
    EXPECT_FALSE(item.unregisterItem()) << text;
    // Byte for byte the same after both attempts, so neither of them rewrote the file.
    EXPECT_EQ(read(file), text);
    EXPECT_TRUE(log.contains("was not written by Ostravo"));
  }
}

TEST(LoginItem, OurEntrySwitchedOffByTheDesktopCountsAsOffAndRegisteringSwitchesItOn) {
  ScopedXdgFolders xdg;
  LoginItem item(kId, "OstravoLauncher", {"/usr/bin/OstravoLauncher"});
  fs::path file = xdg.autostart() / "com.kelvane.OstravoLauncher.desktop";
  // A desktop may switch an entry off by either key instead of deleting it. The marker is still
  // ours, so registering may replace the file, and the new one no longer carries the switch.
  for (const char* off : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
    write(file, std::string("[Desktop Entry]\nType=Application\nExec=/old/place/OstravoLauncher\n") + off +
                    "\nX-Ostravo-LoginItem=com.kelvane.OstravoLauncher\n");
    // The same item reported enabled at the end of the previous round; the changed file alone
    // turns the answer.
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered) << off;
    ASSERT_TRUE(item.registerItem());
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    // The program's current place replaces the old one.
    EXPECT_EQ(platform::DesktopEntry::load(file)->execArguments(), item.command());
  }
}

TEST(LoginItem, TheAutostartFolderFollowsXdgConfigHomeElseTheHomeFolder) {
  testing_support::TempFolder home;
  ScopedEnvironment env("HOME", home.path().string());
  // Removes the variable altogether, so the default below the home folder applies.
  env.set("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(LoginItem::autostartFolder(), home.path() / ".config" / "autostart");
  env.set("XDG_CONFIG_HOME", "relative/config");  // not absolute: ignored
  EXPECT_EQ(LoginItem::autostartFolder(), home.path() / ".config" / "autostart");
  env.set("XDG_CONFIG_HOME", "/somewhere/config");
  EXPECT_EQ(LoginItem::autostartFolder(), fs::path("/somewhere/config/autostart"));

  // No config folder yet: registering makes it.
  env.set("XDG_CONFIG_HOME", (home.path() / "fresh" / "config").string());
  LoginItem item("com.kelvane.Mac.Ostravo", "Ostravo", {"/usr/bin/Ostravo"});
  // Two levels, fresh/config, are missing as well as the autostart folder, so the whole chain has
  // to be created.
  EXPECT_TRUE(item.registerItem());
  EXPECT_TRUE(fs::exists(home.path() / "fresh" / "config" / "autostart" / "com.kelvane.Mac.Ostravo.desktop"));
}

TEST(LoginItem, RefusesIdentifiersThatAreNoFileNameAndCommandsThatCannotBeWritten) {
  ScopedXdgFolders xdg;
  testing_support::LogCapture log;
  // The identifier becomes the file's name, so a separator, a leading dot, a blank or nothing at
  // all is refused before a path is used.
  for (const char* id : {"", "../escape", "a/b", ".hidden", "with space"}) {
    LoginItem item(id, "X", {"/usr/bin/x"});
    EXPECT_FALSE(item.registerItem()) << id;
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
  }
  EXPECT_FALSE(LoginItem(kId, "X", {}).registerItem());
  // A line break can't be expressed in an Exec line, so there is no command to write.
  EXPECT_FALSE(LoginItem(kId, "X", {"/usr/bin/line\nbreak"}).registerItem());
  EXPECT_FALSE(fs::exists(xdg.autostart() / "com.kelvane.OstravoLauncher.desktop"));
  // A refused registration leaves nothing behind, not even an empty autostart folder.
  EXPECT_TRUE(fs::is_empty(xdg.config()));
}
