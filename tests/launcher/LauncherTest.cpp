// OstravoLauncher and an application on a private session bus. Both
// programs are copied into one folder of a temporary XDG tree, as they are
// installed, with desktop entries that make them known by their identifiers.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Hostara/Apps/Apps.h"
#include "Hostara/LoginItems/AutoStartController.h"
#include "Hostara/Notifications/DistributedNotifications.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "launcher/Delegate/AppDelegate.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/DBusTestApplication.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Subprocess.h"

namespace fs = std::filesystem;
using Hostara::Apps;
using testing_support::pumpUntil;
using testing_support::Subprocess;

namespace {

OSTRAVO_DBUS_TEST_APPLICATION("test_launcher");

constexpr const char* kApp = "com.kelvane.Mac.Ostravo";

// A program put into the test's folder under another name: a hard link
// where the file system allows one, else a copy. Each test's programs have
// paths of their own, so programs of other tests never count as running.
void place(const fs::path& program, const fs::path& at) {
  std::error_code ec;
  fs::create_hard_link(program, at, ec);
  if (ec) fs::copy_file(program, at);
}

class Launcher : public testing::Test {
 protected:
  // The application beside the launcher is the stand-in unless a test says otherwise.
  virtual const char* applicationProgram() const { return STAND_IN_APPLICATION; }

  void SetUp() override {
    bin_ = xdg_.root() / "install dir" / "bin";
    fs::create_directories(bin_);
    place(OSTRAVO_LAUNCHER, launcher());
    place(applicationProgram(), application());
    desktopEntry("com.kelvane.OstravoLauncher", launcher());
    desktopEntry(kApp, application());
    record_ = xdg_.root() / "record";
    env_.set("OSTRAVO_TEST_RECORD", record_.string());
  }
  void TearDown() override {
    // The launcher starts the application detached: end every one left.
    testing_support::eventually([] { return !Apps::terminate(kApp); }, std::chrono::seconds(10),
                                [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
  }

  fs::path launcher() const { return bin_ / "OstravoLauncher"; }
  fs::path application() const { return bin_ / "Ostravo"; }
  void desktopEntry(const std::string& id, const fs::path& program) {
    std::ofstream(xdg_.applications() / (id + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=\"" << program.string() << "\"\n";
  }
  int starts() const {
    std::ifstream in(record_);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line.rfind("started", 0) == 0;
    return n;
  }
  // Reads the launcher's output until a line holds the fragment.
  static bool saw(Subprocess& p, const std::string& fragment) {
    while (auto line = p.readLine(std::chrono::seconds(10))) {
      if (line->find(fragment) != std::string::npos) return true;
    }
    return false;
  }
  // Whether the output of a launcher that has ended says it found the
  // application running and never says it starts one (it says so before it
  // starts anything).
  static bool leftAlone(Subprocess& p) {
    bool running = false, starting = false;
    while (auto line = p.readLine(std::chrono::seconds(10))) {
      running = running || line->find("already runs") != std::string::npos;
      starting = starting || line->find("starting ") != std::string::npos;
    }
    return running && !starting;
  }

  testing_support::ScopedXdgFolders xdg_;
  testing_support::ScopedEnvironment env_;
  fs::path bin_, record_;
};

}  // namespace

TEST_F(Launcher, StartsTheApplicationBesideItselfAndQuitsWhenTheApplicationSaysKillme) {
  ASSERT_FALSE(Apps::isRunning(kApp));
  Subprocess launcherProcess(launcher().string(), {});
  auto status = launcherProcess.waitFor(std::chrono::seconds(20));
  ASSERT_TRUE(status) << "the launcher still waits";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_EQ(starts(), 1);
  // The application goes on running.
  EXPECT_TRUE(pumpUntil([] { return Apps::isRunning(kApp); }));
}

TEST_F(Launcher, StartsTheApplicationNamedOnItsCommandLine) {
  fs::path elsewhere = xdg_.root() / "elsewhere" / "Ostravo";
  fs::create_directories(elsewhere.parent_path());
  fs::rename(application(), elsewhere);
  desktopEntry(kApp, elsewhere);
  Subprocess launcherProcess(launcher().string(), {"--application", elsewhere.string()});
  auto status = launcherProcess.waitFor(std::chrono::seconds(20));
  ASSERT_TRUE(status) << "the launcher still waits";
  EXPECT_EQ(starts(), 1);
}

TEST_F(Launcher, QuitsAtOnceWithoutStartingAnythingWhenTheApplicationAlreadyRuns) {
  Subprocess running(application().string(), {});
  ASSERT_TRUE(pumpUntil([] { return Apps::isRunning(kApp); }));
  ASSERT_TRUE(pumpUntil([&] { return starts() == 1; }));
  Subprocess launcherProcess(launcher().string(), {}, {}, true);
  auto status = launcherProcess.waitFor(std::chrono::seconds(10));
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(leftAlone(launcherProcess));
  EXPECT_EQ(starts(), 1);
}

TEST_F(Launcher, WaitsUntilKillmeComesWithTheApplicationsIdentifier) {
  // An application that cannot be found: the launcher keeps waiting.
  Subprocess launcherProcess(launcher().string(), {"--application", "/no/such/place/Ostravo"}, {}, true);
  ASSERT_TRUE(saw(launcherProcess, "starting /no/such/place/Ostravo"));

  Hostara::DistributedNotifications::post("killme");
  Hostara::DistributedNotifications::post("killme", "com.kelvane.Mac.Ostravo.Other");
  Hostara::DistributedNotifications::post("killme", "com.kelvane.mac.ostravo");
  Hostara::DistributedNotifications::post("Killme", kApp);
  EXPECT_FALSE(launcherProcess.waitFor(std::chrono::milliseconds(700)));

  Hostara::DistributedNotifications::post("killme", kApp);
  auto status = launcherProcess.waitFor(std::chrono::seconds(10));
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_EQ(starts(), 0);
}

// Without any desktop entry (a build folder, or entries not installed):
// the programs are recognised by what runs.
TEST_F(Launcher, WithoutDesktopEntriesTheLauncherRecognisesTheRunningApplicationItWouldStart) {
  fs::remove(xdg_.applications() / (std::string(kApp) + ".desktop"));
  fs::remove(xdg_.applications() / "com.kelvane.OstravoLauncher.desktop");
  Subprocess running(application().string(), {});
  ASSERT_TRUE(pumpUntil([&] { return Apps::isRunning(kApp, {application()}); }));
  ASSERT_TRUE(pumpUntil([&] { return starts() == 1; }));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--application", application().string()}}) {
    Subprocess launcherProcess(launcher().string(), arguments, {}, true);
    auto status = launcherProcess.waitFor(std::chrono::seconds(10));
    ASSERT_TRUE(status) << "the launcher did not see the running application";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_TRUE(leftAlone(launcherProcess));
  }
  EXPECT_EQ(starts(), 1);
  running.signal(SIGTERM);
}

TEST_F(Launcher, AWaitingLauncherOwnsItsNameOnTheBusAndTheApplicationFindsItThere) {
  fs::remove(xdg_.applications() / "com.kelvane.OstravoLauncher.desktop");
  Subprocess launcherProcess(launcher().string(), {"--application", "/no/such/place/Ostravo"}, {}, true);
  ASSERT_TRUE(saw(launcherProcess, "starting /no/such/place/Ostravo"));
  EXPECT_TRUE(Apps::isRunning("com.kelvane.OstravoLauncher"));
  // An application whose own launcher path is elsewhere still finds it.
  Hostara::LoginItemAutoStartController autoStart(
      kApp, "com.kelvane.OstravoLauncher",
      std::make_shared<platform::LoginItem>("com.kelvane.OstravoLauncher", "OstravoLauncher",
                                            std::vector<std::string>{"/no/such/place/OstravoLauncher"}));
  autoStart.handleApplicationLaunch();
  // The test took the application's name on the bus on the way: it gives it back.
  QDBusConnection::sessionBus().interface()->unregisterService(kApp);
  auto status = launcherProcess.waitFor(std::chrono::seconds(10));
  ASSERT_TRUE(status) << "the launcher did not hear killme";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(pumpUntil([] { return !Apps::isRunning("com.kelvane.OstravoLauncher"); }));
}

// The real Ostravo (without a display of its own: the offscreen platform),
// with its settings, history and lock in the test's folders and its
// public-address services pointed at a closed local port.
class LauncherWithOstravo : public Launcher {
 protected:
  const char* applicationProgram() const override { return OSTRAVO_PROGRAM; }
  void SetUp() override {
    Launcher::SetUp();
    fs::path runtime = xdg_.root() / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    env_.set("XDG_RUNTIME_DIR", runtime.string());
    env_.set("QT_QPA_PLATFORM", "offscreen");
    platform::ScopedDefaultsRoot root(xdg_.config() / "Ostravo");
    auto defaults = platform::UserDefaults::standard();
    defaults->set(Ostravo::Settings::wasStarted.key, true);
    defaults->set("com.kelvane.Ostravo.AddressEchoURL", "http://127.0.0.1:9/");
    defaults->set("com.kelvane.Ostravo.GeolocationURL", "http://127.0.0.1:9/");
  }
};

TEST_F(LauncherWithOstravo, StartsOstravoWhichTellsTheLauncherToQuitAtItsLaunch) {
  ASSERT_FALSE(Apps::isRunning(kApp));
  Subprocess launcherProcess(launcher().string(), {});
  auto status = launcherProcess.waitFor(std::chrono::seconds(60));
  ASSERT_TRUE(status) << "the launcher still waits: Ostravo did not say killme";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  ASSERT_TRUE(pumpUntil([] { return Apps::isRunning(kApp); }));
  // Ostravo ends on SIGTERM as on the menu's quit.
  EXPECT_TRUE(Apps::terminate(kApp));
  EXPECT_TRUE(pumpUntil([] { return !Apps::isRunning(kApp); }, 20000));
}

TEST(LauncherApplicationPath, TheApplicationIsBesideTheLauncherUnlessTheCommandLineNamesOne) {
  using Launcher::AppDelegate;
  EXPECT_EQ(AppDelegate::applicationPath({}, "/usr/bin/OstravoLauncher"), fs::path("/usr/bin/Ostravo"));
  EXPECT_EQ(AppDelegate::applicationPath({"--application", "/opt/o/../Ostravo"}, "/usr/bin/OstravoLauncher"),
            fs::path("/opt/Ostravo"));
  EXPECT_EQ(AppDelegate::applicationPath({"--application", "relative/Ostravo"}, "/usr/bin/OstravoLauncher"),
            fs::path("/usr/bin/Ostravo"));
  EXPECT_EQ(AppDelegate::applicationPath({"--application"}, "/usr/bin/OstravoLauncher"), fs::path("/usr/bin/Ostravo"));
  EXPECT_EQ(AppDelegate::applicationPath({}, ""), std::nullopt);
}
