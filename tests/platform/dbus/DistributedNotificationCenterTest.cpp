// Distributed notifications on a private session bus (each test program runs
// inside dbus-run-session): posts from this program and from a second bus
// connection, the object filter, removal, and what the receiver refuses.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/DistributedNotificationCenter.h"
#include "tests/support/DBusTestApplication.h"
#include "tests/support/LogCapture.h"

using platform::DistributedNotification;
using platform::DistributedNotificationCenter;

namespace {

using testing_support::pumpUntil;
using testing_support::settle;

struct Recorder {
  std::vector<DistributedNotification> seen;
  DistributedNotificationCenter::Callback callback() {
    // The callback keeps a pointer to this recorder, which therefore must not move or go away
    // while signals can still be delivered.
    return [this](const DistributedNotification& n) { seen.push_back(n); };
  }
};

// A second program on the bus: its own connection with its own unique name.
class OtherProgram {
 public:
  // Qt keeps connections by name for the whole process, so two of these alive at once would share
  // one connection and one unique name.
  OtherProgram() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other-program")) {}
  ~OtherProgram() { QDBusConnection::disconnectFromBus("other-program"); }
  QDBusConnection& bus() { return bus_; }
  std::string uniqueName() const { return bus_.baseService().toStdString(); }
  // Builds the signal by hand and so gets past the checks in post(). The arguments are the name,
  // whether there is an object, the object, and optionally a descriptor. A true result means only
  // that the message was queued, not that anyone took it.
  bool sendRaw(const QList<QVariant>& arguments) {
    QDBusMessage m =
        QDBusMessage::createSignal(DistributedNotificationCenter::path, DistributedNotificationCenter::interface,
                                   DistributedNotificationCenter::member);
    m.setArguments(arguments);
    return bus_.send(m);
  }

 private:
  QDBusConnection bus_;
};

}  // namespace

TEST(DistributedNotifications, KillmeWithTheApplicationsIdentifierReachesOnlyObserversOfThatObject) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run inside dbus-run-session";
  DistributedNotificationCenter center(QDBusConnection::sessionBus());
  Recorder launcher, stranger, everyone, everyName;
  // Only the addresses matter, as the identities of the observers; the values are never read.
  int a, b, c, d;
  center.addObserver(&a, "killme", "com.kelvane.Mac.Ostravo", launcher.callback());
  center.addObserver(&b, "killme", "com.kelvane.Other", stranger.callback());
  center.addObserver(&c, "killme", std::nullopt, everyone.callback());
  center.addObserver(&d, std::nullopt, std::nullopt, everyName.callback());

  OtherProgram other;
  DistributedNotificationCenter otherCenter(other.bus());
  ASSERT_TRUE(otherCenter.post("killme", "com.kelvane.Mac.Ostravo"));
  ASSERT_TRUE(pumpUntil([&] { return launcher.seen.size() == 1 && everyone.seen.size() == 1; }));
  // The wait above ends as soon as the expected deliveries are in. Handling events a little longer
  // gives a wrong delivery the chance to show up before the counts are checked.
  settle();
  ASSERT_EQ(launcher.seen.size(), 1u);
  EXPECT_EQ(launcher.seen[0].name, "killme");
  EXPECT_EQ(launcher.seen[0].object, "com.kelvane.Mac.Ostravo");
  // The sender is the unique name the bus gave the other connection, not a name chosen by the
  // program.
  EXPECT_EQ(launcher.seen[0].sender, other.uniqueName());
  EXPECT_TRUE(stranger.seen.empty());
  EXPECT_EQ(everyone.seen.size(), 1u);
  EXPECT_EQ(everyName.seen.size(), 1u);

  // Without an object: only the observers without one.
  ASSERT_TRUE(otherCenter.post("killme", std::nullopt));
  // The counts add up over the test: everyone goes from 1 to 2 here and to 3 after the next post,
  // while launcher stays at 1.
  ASSERT_TRUE(pumpUntil([&] { return everyone.seen.size() == 2; }));
  settle();
  EXPECT_EQ(launcher.seen.size(), 1u);
  EXPECT_TRUE(stranger.seen.empty());
  EXPECT_EQ(everyone.seen[1].object, std::nullopt);
  EXPECT_EQ(everyName.seen.size(), 2u);

  // An empty object is an object, and not the same as none.
  ASSERT_TRUE(otherCenter.post("killme", ""));
  ASSERT_TRUE(pumpUntil([&] { return everyone.seen.size() == 3; }));
  EXPECT_EQ(everyone.seen[2].object, std::optional<std::string>(""));
  EXPECT_EQ(launcher.seen.size(), 1u);
}

TEST(DistributedNotifications, ObserversHearOnlyTheirNamesAndStopWhenRemoved) {
  DistributedNotificationCenter center(QDBusConnection::sessionBus());
  Recorder traffic, started, all;
  int observer, watcher;
  center.addObserver(&observer, "ResponseTraffic", std::nullopt, traffic.callback());
  // The same observer registers twice under different names, so removing one name can be told
  // apart from removing the observer.
  center.addObserver(&observer, "HelperStarted", std::nullopt, started.callback());
  center.addObserver(&watcher, std::nullopt, std::nullopt, all.callback());

  // Posts from this very program arrive too.
  center.post("ResponseTraffic", std::nullopt);
  center.post("HelperStarted", std::nullopt);
  center.post("Unrelated", std::nullopt);
  ASSERT_TRUE(pumpUntil([&] { return all.seen.size() == 3; }));
  settle();
  EXPECT_EQ(traffic.seen.size(), 1u);
  EXPECT_EQ(started.seen.size(), 1u);
  EXPECT_EQ(all.seen[2].name, "Unrelated");

  center.removeObserver(&observer, std::string("ResponseTraffic"));
  center.post("ResponseTraffic", std::nullopt);
  center.post("HelperStarted", std::nullopt);
  // HelperStarted was posted after ResponseTraffic on the same connection, and the bus keeps that
  // order. Once it arrives, the earlier post has been handled too, and traffic staying at 1 means
  // something.
  ASSERT_TRUE(pumpUntil([&] { return started.seen.size() == 2; }));
  settle();
  EXPECT_EQ(traffic.seen.size(), 1u);

  // Without a name: every registration of the observer goes.
  center.removeObserver(&observer, std::nullopt);
  // What is left is the watcher's registration, which belongs to another address.
  EXPECT_EQ(center.observerCount(), 1u);
  center.post("HelperStarted", std::nullopt);
  // The watcher hears every post: three at first, two after the first removal and one now, which
  // makes six.
  ASSERT_TRUE(pumpUntil([&] { return all.seen.size() == 6; }));
  settle();
  EXPECT_EQ(started.seen.size(), 2u);
}

TEST(DistributedNotifications, AnObserverMayRemoveItselfWhileItIsCalled) {
  DistributedNotificationCenter center(QDBusConnection::sessionBus());
  int first, second;
  int firstCalls = 0, secondCalls = 0;
  center.addObserver(&first, "killme", std::nullopt, [&](const DistributedNotification&) {
    ++firstCalls;
    // The callback still uses its captures after dropping its own registration, so the center has
    // to keep the function alive until it returns.
    center.removeObserver(&first, std::string("killme"));
    // The second observer is still due for the same post. Its count of 0 shows that a removal
    // takes effect within the delivery in progress, and that observers are called in the order
    // they registered.
    center.removeObserver(&second, std::string("killme"));
  });
  center.addObserver(&second, "killme", std::nullopt, [&](const DistributedNotification&) { ++secondCalls; });
  center.post("killme", std::nullopt);
  center.post("killme", std::nullopt);
  ASSERT_TRUE(pumpUntil([&] { return firstCalls == 1; }));
  settle();
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 0);
  EXPECT_EQ(center.observerCount(), 0u);
}

// A receiver of "killme" and another program that sends it signals.
class ReceiverOfKillme : public testing::Test {
 protected:
  // Runs after the members are built, so the log capture is already in place when the observer
  // registers.
  ReceiverOfKillme() { center.addObserver(&observer, "killme", std::nullopt, seen.callback()); }

  DistributedNotificationCenter center{QDBusConnection::sessionBus()};
  Recorder seen;
  int observer = 0;
  OtherProgram other;
  testing_support::LogCapture log;
};

TEST_F(ReceiverOfKillme, DropsWhatIsOfTheWrongShapeTooLargeOrFromAnotherUser) {
  EXPECT_TRUE(other.sendRaw({QString("killme")}));
  EXPECT_TRUE(other.sendRaw({QString("killme"), QString("yes"), QString("x")}));
  // One past the limit. The letter takes one byte in UTF-8, so the number of characters equals the
  // number of bytes.
  QString huge(int(DistributedNotificationCenter::maximumObjectBytes) + 1, QChar('x'));
  EXPECT_TRUE(other.sendRaw({QString("killme"), true, huge}));
  // The largest object that is taken.
  QString largest(int(DistributedNotificationCenter::maximumObjectBytes), QChar('y'));
  // Sent last on the same connection, so its arrival shows that the three bad signals before it
  // have been handled.
  EXPECT_TRUE(other.sendRaw({QString("killme"), true, largest}));
  ASSERT_TRUE(pumpUntil([&] { return !seen.seen.empty(); }));
  settle();
  ASSERT_EQ(seen.seen.size(), 1u);
  EXPECT_EQ(seen.seen[0].object->size(), DistributedNotificationCenter::maximumObjectBytes);
  EXPECT_TRUE(log.contains("wrong shape"));
  EXPECT_TRUE(log.contains("too long"));

  // A sender the check refuses (as a program of another user would be).
  std::vector<std::string> asked;
  // From here on this check decides about senders. It notes who was asked about and refuses them
  // all.
  center.setSenderCheck([&](const std::string& sender) {
    asked.push_back(sender);
    return false;
  });
  EXPECT_TRUE(other.sendRaw({QString("killme"), false, QString()}));
  // Waits for the question, since a refused signal never reaches the recorder.
  ASSERT_TRUE(pumpUntil([&] { return !asked.empty(); }));
  settle();
  EXPECT_EQ(asked[0], other.uniqueName());
  EXPECT_EQ(seen.seen.size(), 1u);
  EXPECT_TRUE(log.contains("does not run as this user"));
}

TEST(DistributedNotifications, ASenderThatLeavesTheBusRightAfterPostingIsHeard) {
  // As the application does at quit: "TerminateHelper", then it is gone
  // before the receiver could ask the bus who posted.
  DistributedNotificationCenter center(QDBusConnection::sessionBus());
  Recorder seen;
  int observer;
  center.addObserver(&observer, "TerminateHelper", std::nullopt, seen.callback());
  testing_support::LogCapture log;
  for (int i = 0; i < 3; ++i) {
    // A new name for each round gives a new connection, so the three posts come from three
    // different senders.
    const QString name = QString("one-shot-%1").arg(i);
    {
      QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
      ASSERT_TRUE(bus.isConnected());
      DistributedNotificationCenter sender(bus);
      ASSERT_TRUE(sender.post("TerminateHelper", i == 1 ? std::optional<std::string>("helper") : std::nullopt));
    }
    // Stands outside the block because Qt closes a connection only when the last handle to it is
    // gone; bus and the sender's copy must be destroyed first.
    QDBusConnection::disconnectFromBus(name);
  }
  // Events are first handled here, when the three senders have already left the bus.
  ASSERT_TRUE(pumpUntil([&] { return seen.seen.size() == 3; })) << testing::PrintToString(log.lines());
  settle();
  EXPECT_EQ(seen.seen.size(), 3u);
  EXPECT_EQ(seen.seen[1].object, "helper");
  EXPECT_FALSE(log.contains("dropped"));
}

TEST_F(ReceiverOfKillme, RefusesACredentialThatDoesNotMatchTheNotification) {
  // A credential of another notification (as if taken from one and sent with
  // another), and a plain file in its place.
  int foreign = ::memfd_create("credential", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_GE(foreign, 0);
  // The literal is split because "\00" would be read as a single octal escape. The length is given
  // because the text holds NULs: 13 letters, a NUL, "0" and a NUL make 16.
  const std::string otherNotification(
      "HelperStarted\0"
      "0\0",
      16);
  ASSERT_EQ(::write(foreign, otherNotification.data(), otherNotification.size()),
            static_cast<ssize_t>(otherNotification.size()));
  // Comes after the write, which F_SEAL_WRITE would refuse. With the seals in place, this
  // descriptor is wrong only in what it says.
  ASSERT_EQ(::fcntl(foreign, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL), 0);
  // The opposite case: the text names killme, but an ordinary file carries no such seals.
  FILE* plain = std::tmpfile();
  const std::string killme(
      "killme\0"
      "0\0",
      9);
  std::fwrite(killme.data(), 1, killme.size(), plain);
  // Moves the bytes from the stdio buffer into the file, since the receiver gets only the
  // descriptor.
  std::fflush(plain);
  for (int fd : {foreign, ::fileno(plain)}) {
    // QDBusUnixFileDescriptor duplicates the descriptor, so the originals can be closed right
    // after sending.
    EXPECT_TRUE(other.sendRaw({QString("killme"), false, QString(), QVariant::fromValue(QDBusUnixFileDescriptor(fd))}));
  }
  ::close(foreign);
  std::fclose(plain);
  // Neither signal may be delivered, so the two log lines are the only sign that both were
  // handled.
  ASSERT_TRUE(pumpUntil([&] { return log.lines().size() >= 2; }));
  settle();
  EXPECT_TRUE(seen.seen.empty());
  EXPECT_TRUE(log.contains("credential"));
}

TEST_F(ReceiverOfKillme, AFloodOfBadSignalsGivesABoundedNumberOfLogLines) {
  // Sends 400 bad signals, 200 of the wrong shape and 200 too long, so that both causes go far
  // past their limit.
  for (int i = 0; i < 200; ++i) {
    other.sendRaw({QString("killme")});
    other.sendRaw({QString("killme"), true, QString(int(DistributedNotificationCenter::maximumObjectBytes) + 1, 'x')});
  }
  // Arrives after the flood on the same connection, so the log is complete when it is seen. It
  // also shows that good signals still get through.
  other.sendRaw({QString("killme"), false, QString()});  // one good one at the end
  ASSERT_TRUE(pumpUntil([&] { return !seen.seen.empty(); }));
  // Ten lines for each cause, then one line saying the rest are not logged.
  EXPECT_EQ(log.lines().size(), 22u) << testing::PrintToString(log.lines());
  EXPECT_TRUE(log.contains("not logged"));
}

TEST(DistributedNotifications, PostingRefusesNamesAndObjectsThatReceiversWouldDrop) {
  DistributedNotificationCenter center(QDBusConnection::sessionBus());
  testing_support::LogCapture log;
  EXPECT_FALSE(center.post("", std::nullopt));
  EXPECT_FALSE(center.post(std::string(DistributedNotificationCenter::maximumNameBytes + 1, 'n'), std::nullopt));
  EXPECT_FALSE(center.post("killme", std::string(DistributedNotificationCenter::maximumObjectBytes + 1, 'o')));
  // The byte 0xFF occurs nowhere in valid UTF-8, and D-Bus strings must be valid UTF-8.
  EXPECT_FALSE(center.post("killme", std::string("\xff")));
  // D-Bus strings cannot hold a NUL either. Without the length of 7 the name would end at "kill"
  // and be a good one.
  EXPECT_FALSE(center.post(std::string("kill\0me", 7), std::nullopt));
  // A name of exactly the maximum length is still accepted.
  EXPECT_TRUE(center.post(std::string(DistributedNotificationCenter::maximumNameBytes, 'n'), std::nullopt));
}

TEST(DistributedNotifications, WithoutABusNothingIsSentAndNothingBreaks) {
  // Looking up a name that was never connected gives a QDBusConnection that is not connected.
  DistributedNotificationCenter center(QDBusConnection("no-such-connection"));
  testing_support::LogCapture log;
  int observer;
  center.addObserver(&observer, "killme", std::nullopt, [](const DistributedNotification&) {});
  EXPECT_FALSE(center.post("killme", std::nullopt));
  center.removeObserver(&observer, std::nullopt);
  // The capture begins after the center is built, so the message has to come from one of the calls
  // above and not from the constructor.
  EXPECT_TRUE(log.contains("no session bus"));
}
