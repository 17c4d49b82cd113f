// Revealing a file in the file manager: a FileManager1 peer on the test's
// private session bus receives the file URIs; without one, the folder is
// opened with the default handler (recorded, never started).

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QStringList>
#include <filesystem>

#include "Hostara/Files/Finder.h"
#include "platform/qt/FileManager.h"
#include "tests/support/DBusTestApplication.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/TempFolder.h"

OSTRAVO_DBUS_TEST_APPLICATION("test_hostara_reveal");

namespace fs = std::filesystem;

namespace {

// The file manager: org.freedesktop.FileManager1 on a connection of its own.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  // A named connection of its own makes this a separate peer on the bus, so calls travel through
  // the bus as they would to a real file manager.
  FakeFileManager() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "file-manager")) {
    // The object is exported before the service name is claimed, so a caller that finds the name
    // also finds the object behind it.
    EXPECT_TRUE(bus_.registerObject("/org/freedesktop/FileManager1", this, QDBusConnection::ExportAllSlots));
    EXPECT_TRUE(bus_.registerService("org.freedesktop.FileManager1"));
  }
  ~FakeFileManager() override {
    // Gives the name up first, the reverse of the constructor. The name must be free afterwards,
    // because the next test expects no file manager on the bus.
    bus_.unregisterService("org.freedesktop.FileManager1");
    bus_.unregisterObject("/org/freedesktop/FileManager1");
    QDBusConnection::disconnectFromBus("file-manager");
  }

  // One list of URIs for each call, so the size counts calls and not files.
  std::vector<QStringList> shown;
  std::vector<QString> startupIds;

 public Q_SLOTS:
  void ShowItems(const QStringList& uris, const QString& startupId) {
    shown.push_back(uris);
    startupIds.push_back(startupId);
  }
  // Belongs to the interface, but nothing is recorded for it.
  void ShowFolders(const QStringList&, const QString&) {}
  void ShowItemProperties(const QStringList&, const QString&) {}

 private:
  QDBusConnection bus_;
};

}  // namespace

TEST(Reveal, TheFileManagerGetsTheItemsFileUri) {
  testing_support::TempFolder folder;
  // The space and the "#" must be escaped, as %20 and %23. A bare "#" would end the path and start
  // a fragment.
  auto file = folder.write("a b#c.txt", "x");
  FakeFileManager manager;
  testing_support::RecordingLauncher launcher;
  std::optional<bool> outcome;
  platform::FileManager::showItems({file}, [&](bool shown) { outcome = shown; });
  // The answer comes over the bus, so the event loop has to run before the outcome is set.
  ASSERT_TRUE(testing_support::pumpUntil([&] { return outcome.has_value(); }));
  EXPECT_TRUE(*outcome);
  ASSERT_EQ(manager.shown.size(), 1u);
  EXPECT_EQ(manager.shown[0],
            QStringList{QString::fromStdString("file://" + folder.path().string() + "/a%20b%23c.txt")});
  EXPECT_TRUE(launcher.launches.empty());

  // Through the library's own operation.
  Hostara::Finder::reveal(file);
  // This call takes no callback, so the test waits for the second list to reach the file manager.
  ASSERT_TRUE(testing_support::pumpUntil([&] { return manager.shown.size() == 2; }));
  EXPECT_EQ(manager.shown[1], manager.shown[0]);
}

TEST(Reveal, WithoutAFileManagerTheFolderOpens) {
  testing_support::TempFolder folder;
  auto file = folder.write("report.txt", "x");
  testing_support::RecordingLauncher launcher;
  std::optional<bool> outcome;
  platform::FileManager::showItems({file}, [&](bool shown) { outcome = shown; });
  ASSERT_TRUE(testing_support::pumpUntil([&] { return outcome.has_value(); }));
  // False says that no file manager showed the item, even though the folder was opened in its
  // place.
  EXPECT_FALSE(*outcome);
  ASSERT_EQ(launcher.launches.size(), 1u);
  EXPECT_EQ(launcher.launches[0].program, "xdg-open");
  // The handler gets the folder and not the file, which would otherwise open in its own
  // application.
  EXPECT_EQ(launcher.launches[0].arguments, std::vector<std::string>{"file://" + folder.path().string()});
}

TEST(Reveal, RelativePathsAreLeftOut) {
  testing_support::RecordingLauncher launcher;
  std::optional<bool> outcome;
  platform::FileManager::showItems({"relative/file"}, [&](bool shown) { outcome = shown; });
  // Checked without running the event loop: with no usable path left, the callback runs before
  // showItems returns.
  EXPECT_EQ(outcome, false);
  EXPECT_TRUE(launcher.launches.empty());
}

#include "RevealTest.moc"
