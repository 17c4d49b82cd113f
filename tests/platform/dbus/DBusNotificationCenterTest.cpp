/*
 * Runs the notification center against a fake desktop service on the session bus and compares what
 * callers are told with what the service received. The fake lives on its own connection and
 * thread, so it can answer while the test thread blocks on a future. Callbacks pass their results
 * through promises, and the record of shown notifications is shared between the threads under a
 * mutex. The later tests leave the service out or make it slow, and expect the center to report it
 * as absent.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QThread>
#include <QVariantMap>
#include <chrono>
#include <future>
#include <mutex>

#include "platform/qt/DBusNotificationCenter.h"
#include "tests/support/DBusTestApplication.h"

namespace {

// A stand-in desktop notification service on the test's private bus.
class FakeNotificationService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct Shown {
    QString app, summary, body;
    QVariantMap hints;
  };
  // Guards shown, which Notify fills on the service thread and the test reads on its own.
  // answerDelayMs is set before the object moves to that thread and is not changed afterwards.
  std::mutex mutex;
  std::vector<Shown> shown;
  int answerDelayMs = 0;

 public slots:
  uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body, const QStringList&,
              const QVariantMap& hints, int) {
    std::lock_guard lock(mutex);
    shown.push_back({app, summary, body, hints});
    // The id is the new count, so the first notification gets 1; the protocol does not allow an id
    // of 0.
    return static_cast<uint>(shown.size());
  }
  // Qt sends the return value as the first output and the non-const references as the following
  // ones, which gives the four strings of the D-Bus method.
  QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
    if (answerDelayMs > 0) QThread::msleep(static_cast<unsigned long>(answerDelayMs));
    vendor = "test";
    version = "1";
    specVersion = "1.2";
    return "fake";
  }
};

// Serves the fake on a connection and thread of its own.
class ServiceHost {
 public:
  explicit ServiceHost(int answerDelayMs = 0) {
    service_.answerDelayMs = answerDelayMs;
    thread_.start();
    // Must come before the object is registered, so that calls run on the service thread and not
    // on the test thread, which blocks in await(). The well-known name is claimed last, when the
    // object is already there to answer.
    service_.moveToThread(&thread_);
    bus_ =
        std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-service"));
    bus_->registerObject("/org/freedesktop/Notifications", &service_, QDBusConnection::ExportAllSlots);
    registered_ = bus_->registerService("org.freedesktop.Notifications");
  }
  // Takes the name away first, then the object, then the connection, so no new call can arrive
  // while the thread stops. Disconnecting by name lets the next host open a fresh connection, and
  // waiting for the thread keeps service_ alive until its last slot returns.
  ~ServiceHost() {
    bus_->unregisterService("org.freedesktop.Notifications");
    bus_->unregisterObject("/org/freedesktop/Notifications");
    bus_.reset();
    QDBusConnection::disconnectFromBus("fake-service");
    thread_.quit();
    thread_.wait();
  }
  bool registered() const { return registered_; }
  FakeNotificationService& service() { return service_; }

 private:
  QThread thread_;
  FakeNotificationService service_;
  std::unique_ptr<QDBusConnection> bus_;
  bool registered_ = false;
};

OSTRAVO_DBUS_TEST_APPLICATION("test_platform_dbus");

template <typename T>
T await(std::future<T>& f) {
  // Blocks without running Qt events, so the answer cannot depend on this thread's event loop. On
  // a timeout it aborts instead of returning, because a late callback would write to promises on a
  // stack frame that is gone.
  if (f.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "no answer";
    std::abort();
  }
  return f.get();
}

platform::NotificationSettings settingsOf(platform::DBusNotificationCenter& center) {
  std::promise<platform::NotificationSettings> p;
  auto f = p.get_future();
  center.getNotificationSettings([&](auto s) { p.set_value(s); });
  return await(f);
}

}  // namespace

TEST(DBusNotificationCenter, NotificationReachesTheDesktopService) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run inside dbus-run-session";
  ServiceHost host;
  ASSERT_TRUE(host.registered());
  platform::DBusNotificationCenter center(5000);

  auto settings = settingsOf(center);
  EXPECT_EQ(settings.authorizationStatus, 2);
  EXPECT_EQ(settings.alertStyle, 1);

  std::promise<bool> granted;
  auto gf = granted.get_future();
  center.requestAuthorization(7, [&](bool g, auto error) {
    EXPECT_FALSE(error);
    granted.set_value(g);
  });
  EXPECT_TRUE(await(gf));

  std::promise<std::optional<platform::NotificationError>> added;
  auto af = added.get_future();
  std::thread::id callbackThread;
  center.add({"6F9619FF-8B86-4011-B42D-00C04FC964FF", "Traffic", "1 GB today", true}, [&](auto error) {
    // Written before set_value, so the test thread may read it once the future is ready.
    callbackThread = std::this_thread::get_id();
    added.set_value(error);
  });
  // An empty optional means that the notification was delivered.
  EXPECT_FALSE(await(af));
  EXPECT_NE(callbackThread, std::this_thread::get_id());
  std::lock_guard lock(host.service().mutex);
  ASSERT_EQ(host.service().shown.size(), 1u);
  EXPECT_EQ(host.service().shown[0].app, "Ostravo");
  EXPECT_EQ(host.service().shown[0].summary, "Traffic");
  EXPECT_EQ(host.service().shown[0].body, "1 GB today");
  EXPECT_FALSE(host.service().shown[0].hints.contains("suppress-sound"));
}

TEST(DBusNotificationCenter, NobodyAnsweringMeansNotAuthorised) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run inside dbus-run-session";
  platform::DBusNotificationCenter center(500);
  auto settings = settingsOf(center);
  EXPECT_EQ(settings.authorizationStatus, 1);
  EXPECT_EQ(settings.alertStyle, 0);

  std::promise<std::optional<platform::NotificationError>> added;
  auto af = added.get_future();
  // The callback has to come even with no service, this time carrying an error.
  center.add({"id", "t", "b", true}, [&](auto error) { added.set_value(error); });
  EXPECT_TRUE(await(af));
}

TEST(DBusNotificationCenter, AServiceThatDoesNotAnswerInTimeCountsAsAbsent) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run inside dbus-run-session";
  ServiceHost host(5000);
  ASSERT_TRUE(host.registered());
  platform::DBusNotificationCenter center(300);
  auto start = std::chrono::steady_clock::now();
  auto settings = settingsOf(center);
  EXPECT_EQ(settings.authorizationStatus, 1);
  // The service sleeps for 5000 ms and the center is given 300, so finishing within 4000 shows
  // that it did not wait for the answer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
}

#include "DBusNotificationCenterTest.moc"
