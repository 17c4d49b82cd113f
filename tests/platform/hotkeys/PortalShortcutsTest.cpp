// Global shortcuts through the desktop portal, against a stand-in portal on
// a private session bus: sessions, binds the portal accepts or refuses,
// activations, and signals from anyone but the portal.

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QThread>
#include <mutex>
#include <set>

#include "platform/hotkeys/GlobalShortcuts.h"
#include "platform/hotkeys/KeyboardLayout.h"
#include "platform/hotkeys/PortalShortcuts.h"
#include "tests/support/DBusTestApplication.h"
#include "tests/support/LogCapture.h"

namespace hk = platform::hotkeys;

// One entry of the portal's shortcut lists, an id with a map of properties. It stands outside the
// unnamed namespace because Q_DECLARE_METATYPE needs global scope and Qt finds the two stream
// operators beside the type.
struct Shortcut {
  QString id;
  QVariantMap properties;
};
using ShortcutList = QList<Shortcut>;
// Lets a Shortcut travel in a QVariant. Qt then covers QList<Shortcut> by itself, which the answer
// in BindShortcuts relies on.
Q_DECLARE_METATYPE(Shortcut)

QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut) {
  // The begin and end calls make the two fields one D-Bus structure. Without them id and
  // properties would be written as separate values and the signature of the list would not match.
  argument.beginStructure();
  argument << shortcut.id << shortcut.properties;
  argument.endStructure();
  return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut) {
  // Must read the fields in the order the other operator writes them.
  argument.beginStructure();
  argument >> shortcut.id >> shortcut.properties;
  argument.endStructure();
  return argument;
}

OSTRAVO_DBUS_TEST_APPLICATION("test_platform_hotkeys");

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

}  // namespace

// The portal's side: answers on its own connection, in a thread of its own.
class StandInPortal : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
  Q_PROPERTY(uint version READ version)

 public:
  // Copies of a QDBusConnection share one connection, so answers leave under the same bus name
  // that owns the portal's service.
  explicit StandInPortal(QDBusConnection bus) : bus_(bus) {}
  uint version() const { return 1; }

  // BindShortcuts reads this on the portal's thread without the lock, so startPortal fills it
  // before that thread starts.
  std::set<QString> refuse;  // ids it does not bind (set before use)
  int sessions() const {
    std::lock_guard lock(mutex_);
    return sessions_;
  }
  // Returns a copy made under the lock: the test may go through it while the portal's thread adds
  // further binds.
  std::vector<ShortcutList> binds() const {
    std::lock_guard lock(mutex_);
    return binds_;
  }
  QString session() const {
    std::lock_guard lock(mutex_);
    return session_;
  }

 public slots:
  // Follows the portal's two-step protocol: the reply carries only the path of a request object,
  // and the session comes later in a Response signal on that path.
  QDBusObjectPath CreateSession(const QVariantMap& options) {
    // A bus name such as ":1.42" becomes "1_42", since an object path allows neither colon nor dot
    // in its elements.
    QString sender = message().service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    QString request = requestPath(sender, options);
    QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                          .arg(sender, options.value(QStringLiteral("session_handle_token")).toString());
    {
      std::lock_guard lock(mutex_);
      ++sessions_;
      session_ = session;
    }
    // Response code 0 means success. The session path is sent as a plain string, not as an object
    // path.
    respondLater(request, 0, {{QStringLiteral("session_handle"), session}});
    return QDBusObjectPath(request);
  }

  // Records the whole list asked for, then answers with the entries it bound. The answer goes
  // through respondLater, as in CreateSession.
  QDBusObjectPath BindShortcuts(const QDBusObjectPath& session, const QList<Shortcut>& shortcuts, const QString&,
                                const QVariantMap& options) {
    QString sender = message().service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    QString request = requestPath(sender, options);
    ShortcutList bound;
    for (const auto& shortcut : shortcuts) {
      // A refused id is just missing from the answer. The response code stays 0, so the caller has
      // to compare the lists to notice.
      if (refuse.count(shortcut.id)) continue;
      QVariantMap properties{
          {QStringLiteral("description"), shortcut.properties.value(QStringLiteral("description"))},
          {QStringLiteral("trigger_description"), shortcut.properties.value(QStringLiteral("preferred_trigger"))}};
      bound.append({shortcut.id, properties});
    }
    {
      std::lock_guard lock(mutex_);
      binds_.push_back(shortcuts);
    }
    // session_ is read here without the lock because only CreateSession writes it, on this same
    // thread. A session other than the latest gets code 2, a failure.
    uint code = session.path() == session_ ? 0 : 2;
    respondLater(request, code, {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}});
    return QDBusObjectPath(request);
  }

 private:
  // Built only from the caller's bus name and its token, so the caller can work out the path and
  // listen there before it makes the call.
  static QString requestPath(const QString& sender, const QVariantMap& options) {
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
        .arg(sender, options.value(QStringLiteral("handle_token")).toString());
  }
  // The answer comes as a signal on the request object, after the reply.
  void respondLater(const QString& request, uint code, const QVariantMap& results) {
    // Queued, so the lambda runs from the event loop after the slot has returned its reply. It
    // captures copies because the slot's arguments are gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, request, code, results] {
          QDBusMessage response = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Response"));
          response << code << results;
          bus_.send(response);
        },
        Qt::QueuedConnection);
  }

  QDBusConnection bus_;
  // Guards the three members below, written on the portal's thread and read from the test's.
  // Mutable so that the const getters can lock it.
  mutable std::mutex mutex_;
  int sessions_ = 0;
  std::vector<ShortcutList> binds_;
  QString session_;
};

namespace {

// Runs a test with or without a portal on the bus: only startPortal puts one there, and TearDown
// takes it away if it did.
class PortalShortcutsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Both types must be known to Qt D-Bus before a list is sent or received. The element goes
    // first, as the signature of the list is built from it.
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<ShortcutList>();
    // A fixed layout keeps expected triggers such as "CTRL+ALT+k" independent of the machine's
    // keyboard.
    hk::KeyboardLayout::setCurrent(hk::KeyboardLayout::fromNames("us"));
  }
  void TearDown() override {
    hk::KeyboardLayout::setCurrent(nullptr);
    if (portal_) {
      QDBusConnection bus = portalBus_;
      // The object and the name leave the bus before the portal is deleted, so that no new call is
      // directed at it.
      bus.unregisterObject(kPath);
      bus.unregisterService(kService);
      // The portal lives in thread_, so this call is queued there instead of running here. It has
      // to come before quit().
      QMetaObject::invokeMethod(portal_, &QObject::deleteLater);
      thread_.quit();
      // Destroying a QThread that still runs aborts the process, so the fixture waits for its end.
      thread_.wait();
      QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-portal"));
    }
  }

  // Call it before anything looks for the portal. The object moves to its thread before it is
  // registered, so calls from the bus are handled there and not on the test's thread.
  StandInPortal& startPortal(std::set<QString> refuse = {}) {
    portalBus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stand-in-portal"));
    portal_ = new StandInPortal(portalBus_);
    portal_->refuse = std::move(refuse);
    thread_.start();
    portal_->moveToThread(&thread_);
    EXPECT_TRUE(portalBus_.registerObject(kPath, portal_,
                                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    // The name comes last: whoever sees the service on the bus finds its object already in place.
    EXPECT_TRUE(portalBus_.registerService(kService));
    return *portal_;
  }

  // Sends an activation signal with the portal's path and interface over any connection, so a test
  // can vary the sender alone or the session alone.
  void signal(const QDBusConnection& from, const char* name, const QString& session, const QString& id) {
    QDBusMessage message = QDBusMessage::createSignal(kPath, kInterface, QString::fromLatin1(name));
    message << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(0) << QVariantMap();
    QDBusConnection(from).send(message);
  }

  // QDBusConnection has no default constructor. This unconnected one holds the place until
  // startPortal assigns the real one.
  QDBusConnection portalBus_{QStringLiteral("none")};
  // Null until startPortal; TearDown takes that as the sign that there is nothing to stop.
  StandInPortal* portal_ = nullptr;
  QThread thread_;
};

const hk::KeyCombination kCtrlAltK{37, hk::control | hk::alt};
const hk::KeyCombination kCtrlAltJ{36, hk::control | hk::alt};

}  // namespace

TEST_F(PortalShortcutsTest, WithoutThePortalShortcutsAreUnavailable) {
  // No startPortal here, so nobody owns the service name and connecting gives nothing.
  EXPECT_FALSE(hk::PortalShortcuts::connect());
  testing_support::LogCapture log;
  ::setenv("WAYLAND_DISPLAY", "wayland-test", 1);
  // Drops an earlier choice, so that the next globalShortcuts() chooses again under the
  // environment just set.
  hk::setGlobalShortcuts(nullptr);
  auto chosen = hk::globalShortcuts();
  EXPECT_FALSE(chosen->available());
  // Refused at once, not pending: there is nobody whose answer could still come.
  EXPECT_EQ(chosen->add(kCtrlAltK, "x", {}, {}, {}).outcome, hk::Outcome::refused);
  EXPECT_TRUE(log.contains("Global shortcuts are unavailable")) << "no log line says so";
  hk::setGlobalShortcuts(nullptr);
  ::unsetenv("WAYLAND_DISPLAY");
}

// Takes one connection through its whole life. The steps build on each other: calls keeps growing,
// and later sizes count from the earlier ones.
TEST_F(PortalShortcutsTest, BindsAnswersAndActivations) {
  StandInPortal& portal = startPortal({hk::PortalShortcuts::shortcutId(kCtrlAltJ)});
  auto shortcuts = hk::PortalShortcuts::connect();
  ASSERT_TRUE(shortcuts);
  EXPECT_EQ(hk::PortalShortcuts::shortcutId(kCtrlAltK), "key-37-6");
  EXPECT_EQ(hk::PortalShortcuts::trigger(kCtrlAltK), "CTRL+ALT+k");
  // The order of modifiers in the trigger is fixed, whatever the order in the expression: super |
  // shift still gives SHIFT before LOGO.
  EXPECT_EQ(hk::PortalShortcuts::trigger({59, hk::super | hk::shift}), "SHIFT+LOGO+F1");

  std::vector<std::string> calls;
  // Empty means no answer yet, which a plain bool could not tell from a refusal.
  std::optional<bool> kSettled, jSettled;
  auto k = shortcuts->add(
      kCtrlAltK, "Show the window", [&] { calls.push_back("k down"); }, [&] { calls.push_back("k up"); },
      [&](bool accepted) { kSettled = accepted; });
  auto j = shortcuts->add(
      kCtrlAltJ, "Something else", [&] { calls.push_back("j down"); }, {}, [&](bool accepted) { jSettled = accepted; });
  EXPECT_EQ(k.outcome, hk::Outcome::pending);
  EXPECT_EQ(j.outcome, hk::Outcome::pending);
  ASSERT_TRUE(testing_support::pumpUntil([&] { return kSettled && jSettled; }));
  EXPECT_TRUE(*kSettled);
  EXPECT_FALSE(*jSettled);  // the portal did not bind it
  EXPECT_EQ(portal.sessions(), 1);
  auto binds = portal.binds();
  ASSERT_EQ(binds.size(), 1u);  // both asked for in one bind
  ASSERT_EQ(binds[0].size(), 2);
  // k was added first but stands second, after key-36-6: the bind does not keep the order of
  // adding.
  EXPECT_EQ(binds[0][1].id, "key-37-6");
  EXPECT_EQ(binds[0][1].properties.value("description").toString(), "Show the window");
  EXPECT_EQ(binds[0][1].properties.value("preferred_trigger").toString(), "CTRL+ALT+k");

  // Activations: a repeated one is dropped; only the portal, only this session.
  QString session = portal.session();
  signal(portalBus_, "Activated", session, "key-37-6");
  signal(portalBus_, "Activated", session, "key-37-6");
  ASSERT_TRUE(testing_support::pumpUntil([&] { return calls.size() >= 1; }));
  auto impostor = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));
  // Everything but the sender is right, so only a check of the sender can drop this one.
  signal(impostor, "Deactivated", session, "key-37-6");
  signal(portalBus_, "Deactivated", session + "x", "key-37-6");
  signal(portalBus_, "Activated", session, "key-36-6");  // refused: not ours
  // Nothing is expected to happen, so there is no condition to pump for; stray signals just get
  // time to arrive.
  testing_support::settle();
  EXPECT_EQ(calls, std::vector<std::string>{"k down"});
  signal(portalBus_, "Deactivated", session, "key-37-6");
  ASSERT_TRUE(testing_support::pumpUntil([&] { return calls.size() == 2; }));
  EXPECT_EQ(calls, (std::vector<std::string>{"k down", "k up"}));
  QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));

  // A second registration of a bound combination is accepted at once.
  auto again = shortcuts->add(kCtrlAltK, "Show the window", [&] { calls.push_back("k again"); }, {}, {});
  EXPECT_EQ(again.outcome, hk::Outcome::accepted);
  signal(portalBus_, "Activated", session, "key-37-6");
  // One activation reaches both registrations of the combination, the older first, which takes
  // calls from 2 to 4.
  ASSERT_TRUE(testing_support::pumpUntil([&] { return calls.size() == 4; }));
  EXPECT_EQ(calls[2], "k down");
  EXPECT_EQ(calls[3], "k again");

  // When the last registration goes, the portal is told the smaller set.
  shortcuts->remove(k.id);
  testing_support::settle();
  EXPECT_EQ(portal.binds().size(), 1u);  // one registration left: nothing changes
  shortcuts->remove(again.id);
  ASSERT_TRUE(testing_support::pumpUntil([&] { return portal.binds().size() == 2; }));
  // An empty list is sent as a bind of its own, so the portal does not keep the last shortcut.
  EXPECT_TRUE(portal.binds()[1].isEmpty());
}

TEST_F(PortalShortcutsTest, TheDesktopChoosesThePortalOnWayland) {
  // The portal has to be on the bus before globalShortcuts() makes its choice.
  startPortal();
  ::setenv("XDG_SESSION_TYPE", "wayland", 1);
  hk::setGlobalShortcuts(nullptr);
  auto chosen = hk::globalShortcuts();
  EXPECT_TRUE(dynamic_cast<hk::PortalShortcuts*>(chosen.get()));
  hk::setGlobalShortcuts(nullptr);
  ::unsetenv("XDG_SESSION_TYPE");
}

TEST(KeyboardLayout, CharactersAndNamesOfTwoLayouts) {
  auto us = hk::KeyboardLayout::fromNames("us");
  auto de = hk::KeyboardLayout::fromNames("de");
  ASSERT_TRUE(us && de) << "xkbcommon found no keyboard data (package xkb-data)";
  struct Case {
    int key;
    std::optional<std::string> us, de, usName, deName;
  };
  // Keys 21, 39 and 13 differ between the layouts, so a reader that ignored the layout name would
  // fail. Keys 59 and 28 have a name but no text; 0 and 5000 have neither.
  const Case cases[] = {
      {21, "y", "z", "y", "z"},
      {39, ";", "\u00f6", "semicolon", "odiaeresis"},
      {13, "=", "\u00b4", "equal", "dead_acute"},
      {59, std::nullopt, std::nullopt, "F1", "F1"},          // types no text
      {28, std::nullopt, std::nullopt, "Return", "Return"},  // a control character
      {0, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {5000, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(us->character(c.key), c.us) << c.key;
    EXPECT_EQ(de->character(c.key), c.de) << c.key;
    EXPECT_EQ(us->keysymName(c.key), c.usName) << c.key;
    EXPECT_EQ(de->keysymName(c.key), c.deName) << c.key;
  }
  auto neo = hk::KeyboardLayout::fromNames("de", "neo");
  ASSERT_TRUE(neo);
  EXPECT_EQ(neo->character(30), "u");  // the variant counts
}

#include "PortalShortcutsTest.moc"
