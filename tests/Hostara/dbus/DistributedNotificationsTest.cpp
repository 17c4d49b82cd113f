// The library's distributed notifications and the login-item controller's
// "killme", on a private session bus (dbus-run-session).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <filesystem>
#include <fstream>

#include "Hostara/LoginItems/AutoStartController.h"
#include "Hostara/Notifications/DistributedNotifications.h"
#include "tests/support/DBusTestApplication.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Subprocess.h"

namespace fs = std::filesystem;
using Hostara::DistributedNotifications;

namespace {

// Both tests talk over the session bus, so they need the bus and the event loop this macro's
// program provides.
OSTRAVO_DBUS_TEST_APPLICATION("test_hostara_dbus");

using testing_support::pumpUntil;
using testing_support::settle;

// Keeps the object of each notification in the order of arrival. An empty optional stands for a
// notification posted without an object, which is different from an empty string.
struct Heard {
  std::vector<std::optional<std::string>> objects;
  void onKillme(const DistributedNotifications::Notification& n) { objects.push_back(n.object); }
};

}  // namespace

TEST(DistributedNotificationsFront, ObserversForAnObjectAndForEveryObjectAndRemoval) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run inside dbus-run-session";
  Heard launcher, any, named;
  DistributedNotifications::addObserverForObject(&launcher, &Heard::onKillme, "killme", "com.kelvane.Mac.Ostravo");
  DistributedNotifications::addObserver(&any, &Heard::onKillme, "killme");
  // The callable form still takes an observer's address, though the lambda does the work. That
  // address is the key by which the registration is removed further down.
  DistributedNotifications::addObserver(
      &named, [&](const auto& n) { named.objects.push_back(n.object); },
      std::optional<Baselith::NotificationName>(Baselith::NotificationName("HelperStarted")));

  // Of these four posts the launcher's observer matches the first alone, the observer without an
  // object matches the three "killme" ones, and the named one matches the last.
  DistributedNotifications::post("killme", "com.kelvane.Mac.Ostravo");
  DistributedNotifications::post("killme", "com.kelvane.Other");
  DistributedNotifications::post("killme");
  DistributedNotifications::post("HelperStarted");
  ASSERT_TRUE(pumpUntil([&] { return any.objects.size() == 3 && named.objects.size() == 1; }));
  // The wait above ends as soon as the expected notifications are in. Settling gives a wrongly
  // delivered one time to arrive too, so the exact comparison below can catch it.
  settle();
  EXPECT_EQ(launcher.objects, (std::vector<std::optional<std::string>>{"com.kelvane.Mac.Ostravo"}));

  DistributedNotifications::removeObserver(&launcher, "killme");
  // No name means all names: this drops the observer although it was registered for
  // "HelperStarted".
  DistributedNotifications::removeObserver(&named, std::nullopt);
  DistributedNotifications::post("killme", "com.kelvane.Mac.Ostravo");
  DistributedNotifications::post("HelperStarted");
  // The observer left in place is the witness. Its fourth notification proves that the posts
  // travelled, so the unchanged counts below mean removal and not a slow bus.
  ASSERT_TRUE(pumpUntil([&] { return any.objects.size() == 4; }));
  settle();
  EXPECT_EQ(launcher.objects.size(), 1u);
  EXPECT_EQ(named.objects.size(), 1u);
  // The observers are locals registered by address, so each is removed before the test returns.
  DistributedNotifications::removeObserver(&any, "killme");
}

TEST(LoginItemAutoStartLaunch, TellsARunningLauncherToQuitWithTheApplicationsIdentifier) {
  testing_support::ScopedXdgFolders xdg;
  // A stand-in launcher: a program of this test's own, known by the
  // launcher's identifier.
  fs::path program = xdg.root() / "bin" / "OstravoLauncher";
  fs::create_directories(program.parent_path());
  // A copy and not a symbolic link: /proc/<pid>/exe resolves links and would name the sleep
  // program instead of this path.
  fs::copy_file("/bin/sleep", program);
  // The stream is a temporary, so the entry is flushed and closed at the end of this statement,
  // before a controller can look for it.
  std::ofstream(xdg.applications() / "com.kelvane.OstravoLauncher.desktop")
      << "[Desktop Entry]\nType=Application\nName=OstravoLauncher\nExec=" << program.string() << "\n";

  Heard heard;
  DistributedNotifications::addObserver(&heard, &Heard::onKillme, "killme");
  Hostara::LoginItemAutoStartController app("com.kelvane.Mac.Ostravo", "com.kelvane.OstravoLauncher");
  // Without an identifier of its own this controller has no object to post, which is what the
  // second expectation at the end checks.
  Hostara::LoginItemAutoStartController anonymous(std::nullopt, "com.kelvane.OstravoLauncher");

  // No launcher runs: nothing is posted.
  app.handleApplicationLaunch();
  settle();
  EXPECT_TRUE(heard.objects.empty());

  testing_support::Subprocess launcher(program.string(), {"60"});
  // A child that has not yet executed its program can still show another binary here. A failed
  // read gives an empty path, which compares unequal and simply keeps the wait going.
  ASSERT_TRUE(pumpUntil([&] {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(launcher.pid()) + "/exe", ec) == program;
  }));
  app.handleApplicationLaunch();
  anonymous.handleApplicationLaunch();
  ASSERT_TRUE(pumpUntil([&] { return heard.objects.size() == 2; }));
  // The notifications arrive in the order of the two calls, so the index tells which controller
  // posted.
  EXPECT_EQ(heard.objects[0], "com.kelvane.Mac.Ostravo");
  EXPECT_EQ(heard.objects[1], std::nullopt);
  DistributedNotifications::removeObserver(&heard, "killme");
}
