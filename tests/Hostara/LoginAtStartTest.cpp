// Login at start through XDG autostart entries, in a temporary XDG folder:
// the launcher form and the main-application form with its move-over.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "Hostara/LoginItems/AutoStartController.h"
#include "platform/qt/DesktopEntry.h"
#include "tests/support/ScopedEnvironment.h"

namespace fs = std::filesystem;
using Hostara::LoginItemAutoStartController;
using Hostara::MainAppAutoStartController;
using platform::LoginItem;
using platform::LoginItemStatus;
using testing_support::ScopedXdgFolders;

namespace {

// The entry file names come from these identifiers plus ".desktop", and programBeside() takes the
// part after the last dot, so kLauncher gives the program name "OstravoLauncher".
constexpr const char* kApp = "com.kelvane.Mac.Ostravo";
constexpr const char* kLauncher = "com.kelvane.OstravoLauncher";

// Supplies the fixed head of a desktop entry, so a caller passes just the keys its case is about.
// Opening the stream truncates the file, so a second call replaces the earlier entry whole. The
// stream is a temporary that closes at the end of the statement, so the text is on disk when the
// function returns.
void writeEntry(const fs::path& file, const std::string& body) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "[Desktop Entry]\nType=Application\nExec=/x\n" << body;
}

// A login item whose states and results the test sets; it counts calls.
class FakeLoginItem : public LoginItem {
 public:
  // With succeeds set to false, both calls are still counted but return false and leave the state
  // as it was.
  explicit FakeLoginItem(LoginItemStatus status, bool succeeds = true)
      : LoginItem("fake", "Fake", {"/bin/sh"}), state(status), succeeds(succeeds) {}
  LoginItemStatus status() const override { return state; }
  bool registerItem() override {
    // Counted before the result is decided, so a failed attempt shows up as well.
    ++registered;
    if (succeeds) state = LoginItemStatus::enabled;
    return succeeds;
  }
  bool unregisterItem() override {
    ++unregistered;
    if (succeeds) state = LoginItemStatus::notRegistered;
    return succeeds;
  }
  // Public, because a test also sets it between calls to undo what registerItem() changed.
  LoginItemStatus state;
  bool succeeds;
  int registered = 0, unregistered = 0;
};

}  // namespace

TEST(LoginItemAutoStart, IsOnOnlyWhileTheLaunchersOwnEntryIsThereAndSwitchedOn) {
  ScopedXdgFolders xdg;
  // The controller finds the launcher's entry under this exact name, the launcher's identifier
  // plus ".desktop".
  fs::path file = xdg.autostart() / "com.kelvane.OstravoLauncher.desktop";
  LoginItemAutoStartController controller(kApp, kLauncher);
  struct Case {
    const char* body;
    bool enabled;
  };
  const Case cases[] = {
      {"X-Ostravo-LoginItem=com.kelvane.OstravoLauncher\n", true},
      {"X-Ostravo-LoginItem=com.kelvane.OstravoLauncher\nX-GNOME-Autostart-enabled=true\n", true},
      {"X-Ostravo-LoginItem=com.kelvane.OstravoLauncher\nHidden=true\n", false},
      {"X-Ostravo-LoginItem=com.kelvane.OstravoLauncher\nX-GNOME-Autostart-enabled=false\n", false},
      // Identifiers match whole, never as a part of a longer one.
      {"X-Ostravo-LoginItem=com.kelvane.OstravoLauncher.Helper\n", false},
      {"X-Ostravo-LoginItem=com.kelvane.Ostravo\n", false},
      {"Name=The user's own entry\n", false},
  };
  // With no entry file at all, login at start reads as off.
  EXPECT_FALSE(controller.isEnabled());
  for (const auto& c : cases) {
    // One controller serves all the cases while the file under it changes, so isEnabled() has to
    // read the entry anew and may not keep an earlier answer.
    writeEntry(file, c.body);
    EXPECT_EQ(controller.isEnabled(), c.enabled) << c.body;
  }
  // An entry of ours under another file name is not the launcher's.
  fs::remove(file);
  // The body is the one that counted as on in the first case. The file name alone makes the
  // difference here.
  writeEntry(xdg.autostart() / "com.kelvane.OstravoLauncher.old.desktop",
             "X-Ostravo-LoginItem=com.kelvane.OstravoLauncher\n");
  EXPECT_FALSE(controller.isEnabled());
}

TEST(LoginItemAutoStart, SwitchingWritesAndRemovesTheLaunchersEntryBesideThisProgram) {
  ScopedXdgFolders xdg;
  EXPECT_EQ(Hostara::programBeside(kLauncher), Hostara::currentProgram().parent_path() / "OstravoLauncher");

  // The launcher lies beside "this program" (here a file of the test's folder).
  fs::path launcher = xdg.root() / "bin dir" / "OstravoLauncher";
  // The folder name holds a space, so the Exec line must quote its arguments. Written unquoted,
  // the path would come back from execArguments() split at "bin dir" and differ from the command.
  fs::create_directories(launcher.parent_path());
  // An existing file is enough for the controller here. It is given no execute permission.
  std::ofstream(launcher) << "#!/bin/sh\n";
  std::vector<std::string> command{launcher.string(), "--application", (xdg.root() / "bin dir" / "Ostravo").string()};
  // The login item is passed in, so the command is the test's own and does not depend on where the
  // test program lies.
  LoginItemAutoStartController controller(kApp, kLauncher,
                                          std::make_shared<LoginItem>(kLauncher, "OstravoLauncher", command));
  controller.setEnabled(true);
  EXPECT_TRUE(controller.isEnabled());
  fs::path file = xdg.autostart() / "com.kelvane.OstravoLauncher.desktop";
  EXPECT_EQ(platform::DesktopEntry::load(file)->execArguments(), command);
  controller.setEnabled(false);
  EXPECT_FALSE(controller.isEnabled());
  EXPECT_FALSE(fs::exists(file));
  // enable() and disable() have the same effect on the entry as setEnabled() with true and false.
  controller.enable();
  EXPECT_TRUE(controller.isEnabled());
  controller.disable();
  EXPECT_FALSE(controller.isEnabled());

  // Without the launcher program there is nothing to start at login, and
  // the user is told where it was looked for.
  fs::remove(launcher);
  // Stays empty unless the callback runs, so a size of 2 proves that the problem was reported.
  // That check is an ASSERT because the lines after it index the vector.
  std::vector<std::string> shown;
  controller.showProblem = [&](const std::string& message, const std::string& why) { shown = {message, why}; };
  controller.setEnabled(true);
  EXPECT_FALSE(controller.isEnabled());
  EXPECT_FALSE(fs::exists(file));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "Ostravo cannot start at login");
  EXPECT_THAT(shown[1], testing::HasSubstr("looked for at " + launcher.string()));
}

TEST(LoginItemAutoStart, WhenLoginAtStartCannotBeSwitchedOnTheUserIsToldWhy) {
  struct Case {
    const char* what;
    // Runs before the controller is built, so the obstacle is in place when switching on is tried.
    std::function<void(ScopedXdgFolders&)> arrange;
    // A function and not a fixed text, because the path in it depends on the temporary folder that
    // each round of the loop makes.
    std::function<std::string(ScopedXdgFolders&)> reason;  // a part of the text shown
  };
  auto file = [](ScopedXdgFolders& xdg) { return xdg.autostart() / "com.kelvane.OstravoLauncher.desktop"; };
  const Case cases[] = {
      {"a hand-made entry in the way", [&](ScopedXdgFolders& xdg) { writeEntry(file(xdg), "Name=Hand-made\n"); },
       [&](ScopedXdgFolders& xdg) { return file(xdg).string() + " was not written by Ostravo"; }},
      {"a file where the autostart folder belongs",
       [](ScopedXdgFolders& xdg) { std::ofstream(xdg.autostart()) << "not a folder"; },
       [&](ScopedXdgFolders& xdg) { return file(xdg).string() + " could not be written: "; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case. In a shared one, the entry written by the first case would leave
    // a folder where the second needs to put a file.
    ScopedXdgFolders xdg;
    c.arrange(xdg);
    // /bin/sh exists, so a missing launcher program cannot be the reason and the arranged obstacle
    // is what gets reported.
    LoginItemAutoStartController controller(
        kApp, kLauncher,
        std::make_shared<LoginItem>(kLauncher, "OstravoLauncher", std::vector<std::string>{"/bin/sh"}));
    std::vector<std::string> shown;
    controller.showProblem = [&](const std::string& message, const std::string& why) { shown = {message, why}; };
    controller.setEnabled(true);
    EXPECT_FALSE(controller.isEnabled());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_THAT(shown[1], testing::HasSubstr(c.reason(xdg)));
  }
  // A hand-made entry is never changed, also when switching off.
  ScopedXdgFolders xdg;
  writeEntry(file(xdg), "Name=Hand-made\n");
  LoginItemAutoStartController controller(
      kApp, kLauncher, std::make_shared<LoginItem>(kLauncher, "OstravoLauncher", std::vector<std::string>{"/bin/sh"}));
  // No callback is set, so switching off has to leave the foreign entry alone without one to call.
  controller.showProblem = nullptr;
  controller.setEnabled(false);
  EXPECT_EQ(platform::DesktopEntry::load(file(xdg))->value("Name"), "Hand-made");
}

TEST(LoginItemAutoStart, TheLauncherIsKnownByTheProgramBesideThisOneAndByTheProgramItsEntryStarts) {
  ScopedXdgFolders xdg;
  // The test creates neither of these programs. The controller lists the first element of the
  // command, the program, and leaves out the arguments.
  const std::vector<std::string> beside{"/opt/build/bin/OstravoLauncher", "--application", "/opt/build/bin/Ostravo"};
  LoginItemAutoStartController controller(kApp, kLauncher,
                                          std::make_shared<LoginItem>(kLauncher, "OstravoLauncher", beside));
  EXPECT_EQ(controller.launcherPrograms(), std::vector<fs::path>{"/opt/build/bin/OstravoLauncher"});
  // An entry written by another copy of the program (an install elsewhere).
  LoginItem installed(kLauncher, "OstravoLauncher", {"/usr/local/bin/OstravoLauncher"});
  // Writes the entry as another installation would, with the launcher's identifier but another
  // path. The next check expects both programs, the one beside this program first and the one from
  // the entry second.
  ASSERT_TRUE(installed.registerItem());
  EXPECT_EQ(controller.launcherPrograms(),
            (std::vector<fs::path>{"/opt/build/bin/OstravoLauncher", "/usr/local/bin/OstravoLauncher"}));
  // A hand-made entry under that name starts nothing of ours.
  writeEntry(xdg.autostart() / "com.kelvane.OstravoLauncher.desktop", "Name=Hand-made\n");
  EXPECT_EQ(controller.launcherPrograms(), std::vector<fs::path>{"/opt/build/bin/OstravoLauncher"});
}

TEST(MainAppAutoStart, SwitchesTheApplicationsOwnEntry) {
  ScopedXdgFolders xdg;
  // The first argument names the launcher whose entry is moved over at launch, the second is the
  // application's own login item, which setEnabled() switches.
  MainAppAutoStartController controller(kLauncher, MainAppAutoStartController::mainApp(kApp, "Ostravo"));
  EXPECT_FALSE(controller.isEnabled());
  controller.setEnabled(true);
  EXPECT_TRUE(controller.isEnabled());
  fs::path file = xdg.autostart() / "com.kelvane.Mac.Ostravo.desktop";
  auto entry = platform::DesktopEntry::load(file);
  ASSERT_TRUE(entry);
  // The command is the running program alone, with no arguments.
  EXPECT_EQ(entry->execArguments(), std::vector<std::string>{Hostara::currentProgram().string()});
  EXPECT_EQ(entry->value("Name"), "Ostravo");
  controller.setEnabled(false);
  EXPECT_FALSE(controller.isEnabled());
  EXPECT_FALSE(fs::exists(file));
}

TEST(MainAppAutoStart, WhileApprovalIsPendingSwitchingOnlyShowsWhereToApproveButEnableStillRegisters) {
  auto item = std::make_shared<FakeLoginItem>(LoginItemStatus::requiresApproval);
  MainAppAutoStartController controller(item);
  int shown = 0;
  controller.openSystemSettingsLoginItems = [&] { ++shown; };
  // Both directions lead to the settings while approval is pending. The sum of the two counters
  // being 0 shows that neither registering nor unregistering was tried.
  controller.setEnabled(true);
  controller.setEnabled(false);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(item->registered + item->unregistered, 0);
  controller.enable();
  EXPECT_EQ(item->registered, 1);
  // enable() left the fake in the enabled state. The pending state is put back so that disable()
  // is tested under it too.
  item->state = LoginItemStatus::requiresApproval;
  controller.disable();
  EXPECT_EQ(item->unregistered, 1);
}

TEST(MainAppAutoStart, AtLaunchASwitchedOnLauncherEntryMovesOverToTheApplication) {
  ScopedXdgFolders xdg;
  fs::path launcherFile = xdg.autostart() / "com.kelvane.OstravoLauncher.desktop";
  fs::path appFile = xdg.autostart() / "com.kelvane.Mac.Ostravo.desktop";

  // Switched on: moved over.
  writeEntry(launcherFile, "X-Ostravo-LoginItem=com.kelvane.OstravoLauncher\n");
  MainAppAutoStartController controller(kLauncher, MainAppAutoStartController::mainApp(kApp, "Ostravo"));
  controller.handleApplicationLaunch();
  EXPECT_FALSE(fs::exists(launcherFile));
  EXPECT_TRUE(controller.isEnabled());
  // Removes the application's entry, so the checks below that it is absent start from a state
  // where it is.
  controller.setEnabled(false);

  // Switched off, foreign, or no starter: nothing happens.
  for (const char* body : {"X-Ostravo-LoginItem=com.kelvane.OstravoLauncher\nHidden=true\n", "Name=Mine\n"}) {
    writeEntry(launcherFile, body);
    controller.handleApplicationLaunch();
    EXPECT_TRUE(fs::exists(launcherFile)) << body;
    EXPECT_FALSE(fs::exists(appFile)) << body;
  }
  // The same switched-on entry that was moved over above. Here the controller is built without a
  // launcher identifier, so it has nothing to move over from.
  writeEntry(launcherFile, "X-Ostravo-LoginItem=com.kelvane.OstravoLauncher\n");
  MainAppAutoStartController withoutStarter(MainAppAutoStartController::mainApp(kApp, "Ostravo"));
  withoutStarter.handleApplicationLaunch();
  EXPECT_TRUE(fs::exists(launcherFile));
  EXPECT_FALSE(fs::exists(appFile));
}

TEST(MainAppAutoStart, TheMoveOverRegistersTheApplicationAlsoWhenRemovingTheLauncherEntryFails) {
  auto main = std::make_shared<FakeLoginItem>(LoginItemStatus::notRegistered);
  // Unregistering this one fails, and it stays enabled.
  auto former = std::make_shared<FakeLoginItem>(LoginItemStatus::enabled, false);
  MainAppAutoStartController controller(kLauncher, main);
  std::string asked;
  // Replaces the way the controller gets the launcher's login item, so it must be set before
  // handleApplicationLaunch() asks for it.
  controller.makeLoginItemService = [&](const std::string& id) {
    asked = id;
    return former;
  };
  controller.handleApplicationLaunch();
  EXPECT_EQ(asked, kLauncher);
  // One attempt at removal is made and its failure does not stop the registration checked next.
  EXPECT_EQ(former->unregistered, 1);
  EXPECT_EQ(main->registered, 1);
}
