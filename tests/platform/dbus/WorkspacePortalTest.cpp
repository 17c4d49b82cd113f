// Opening addresses where xdg-open is missing: the workspace asks the
// desktop portal's OpenURI, here a stand-in on the test's private bus, and
// tells the program when nothing could open the address.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QThread>
#include <QTimer>
#include <QVariantMap>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/qt/Workspace.h"
#include "tests/support/DBusTestApplication.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

namespace {

const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The portal's OpenURI: records the address and answers with the response
// it was given, after the call's reply, on the request object.
class StandInOpenUri : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")

 public:
  std::atomic<uint> response{0};
  std::vector<std::string> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }

 public slots:
  QDBusObjectPath OpenURI(const QString&, const QString& uri, const QVariantMap& options) {
    const QString sender = message().service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request = QStringLiteral("%1/request/%2/%3")
                                .arg(kPortalPath, sender, options.value(QStringLiteral("handle_token")).toString());
    // Read before the address is recorded: the test sets the next response
    // once it sees the address.
    const uint code = response;
    {
      std::lock_guard lock(mutex_);
      opened_.push_back(uri.toStdString());
    }
    QDBusConnection bus = connection();
    QTimer::singleShot(0, this, [bus, request, code]() mutable {
      QDBusMessage signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                       QStringLiteral("Response"));
      signal << code << QVariantMap();
      bus.send(signal);
    });
    return QDBusObjectPath(request);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

// The stand-in on a connection and thread of its own, owning the portal's name.
class PortalHost {
 public:
  explicit PortalHost(uint response) {
    portal_.response = response;
    thread_.start();
    portal_.moveToThread(&thread_);
    bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "portal"));
    bus_->registerObject(kPortalPath, &portal_, QDBusConnection::ExportAllSlots);
    registered_ = bus_->registerService("org.freedesktop.portal.Desktop");
  }
  ~PortalHost() {
    bus_->unregisterService("org.freedesktop.portal.Desktop");
    bus_->unregisterObject(kPortalPath);
    bus_.reset();
    QDBusConnection::disconnectFromBus("portal");
    thread_.quit();
    thread_.wait();
  }
  bool registered() const { return registered_; }
  std::vector<std::string> opened() const { return portal_.opened(); }
  void setResponse(uint response) { portal_.response = response; }

 private:
  QThread thread_;
  StandInOpenUri portal_;
  std::unique_ptr<QDBusConnection> bus_;
  bool registered_ = false;
};

// Records the addresses nothing could open.
class CannotOpen {
 public:
  CannotOpen()
      : previous_(platform::Workspace::setCannotOpenHandler([this](const std::string& url) { urls.push_back(url); })) {}
  ~CannotOpen() { platform::Workspace::setCannotOpenHandler(previous_); }
  std::vector<std::string> urls;

 private:
  platform::Workspace::CannotOpenHandler previous_;
};

}  // namespace

// No xdg-open on PATH: the real launcher cannot start it.
class WorkspacePortal : public testing::Test {
 protected:
  WorkspacePortal() : path_("PATH", folder_.path().string()) {}
  testing_support::TempFolder folder_;
  testing_support::ScopedEnvironment path_;
};

TEST_F(WorkspacePortal, WithoutXdgOpenThePortalOpensTheAddressAndWhatItCannotOpenIsReported) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run inside dbus-run-session";
  struct Case {
    uint response;
    const char* url;
    bool reported;
  } cases[] = {
      {0, "https://ostravo.example/", false},
      {1, "mailto:someone@ostravo.example", false},  // the user cancelled the choice of a program
      {2, "https://ostravo.example/help", true},
  };
  CannotOpen cannotOpen;
  PortalHost portal(0);
  ASSERT_TRUE(portal.registered());
  std::vector<std::string> asked, reported;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    portal.setResponse(c.response);
    EXPECT_TRUE(platform::Workspace::openUrl(c.url));
    asked.push_back(c.url);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return portal.opened().size() == asked.size(); }))
        << "the portal was not asked";
    if (c.reported) reported.push_back(c.url);
  }
  EXPECT_EQ(portal.opened(), asked);
  // Answers come in order, and the last is reported: once it is, the
  // others were heard.
  ASSERT_TRUE(testing_support::pumpUntil([&] { return cannotOpen.urls.size() == reported.size(); }));
  EXPECT_EQ(cannotOpen.urls, reported);
}

TEST_F(WorkspacePortal, WithNeitherXdgOpenNorAPortalTheAddressIsReported) {
  CannotOpen cannotOpen;
  EXPECT_TRUE(platform::Workspace::openUrl("https://ostravo.example/"));
  ASSERT_TRUE(testing_support::pumpUntil([&] { return !cannotOpen.urls.empty(); }));
  EXPECT_EQ(cannotOpen.urls, std::vector<std::string>{"https://ostravo.example/"});
}

TEST_F(WorkspacePortal, WhereXdgOpenStartsThePortalIsNotAsked) {
  PortalHost portal(0);
  ASSERT_TRUE(portal.registered());
  CannotOpen cannotOpen;
  {
    testing_support::RecordingLauncher launcher;
    EXPECT_TRUE(platform::Workspace::openUrl("https://ostravo.example/by-xdg-open"));
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(launcher.launches[0].program, "xdg-open");
  }
  // A later address that xdg-open cannot take reaches the portal; one asked
  // of it before would have come first.
  EXPECT_TRUE(platform::Workspace::openUrl("https://ostravo.example/by-portal"));
  ASSERT_TRUE(testing_support::pumpUntil([&] { return !portal.opened().empty(); }));
  EXPECT_EQ(portal.opened(), std::vector<std::string>{"https://ostravo.example/by-portal"});
  EXPECT_TRUE(cannotOpen.urls.empty());
}

#include "WorkspacePortalTest.moc"
