// The helper's exchange in this process, on the test's private bus, with a
// counting sampler and a clock the test sets.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "Auxilo/Shared/HelperNotifications.h"
#include "helper/Core/HelperService.h"
#include "tests/support/DBusTestApplication.h"
#include "tests/support/TempFolder.h"

using Auxilo::HelperNotifications;
using testing_support::pumpUntil;

namespace {

struct Exchange {
  explicit Exchange(QDBusConnection connection = QDBusConnection::sessionBus()) : connection(std::move(connection)) {}
  QDBusConnection connection;
  testing_support::TempFolder folder;
  std::shared_ptr<Auxilo::HelperDataModel> store = std::make_shared<Auxilo::HelperDataModel>(
      std::make_shared<platform::UserDefaults>(Auxilo::PylotheConstants::appGroup, folder.path() / "s.plist"));
  int samples = 0;
  int quits = 0;
  double now = 100;
  Helper::HelperService service{connection,
                                platform::DistributedNotificationCenter::defaultCenter(),
                                store,
                                [this] {
                                  ++samples;
                                  return std::vector<Auxilo::ProcessTrafficInfo>{{1, "p", 10u * samples, 0}};
                                },
                                [this] { ++quits; },
                                0.1,
                                [this] { return now; }};
};

}  // namespace

TEST(HelperService, RequestsCloserThanTheIntervalAreAnsweredWithTheListAlreadyWritten) {
  auto& center = platform::DistributedNotificationCenter::defaultCenter();
  int responses = 0;
  int marker;
  center.addObserver(&marker, HelperNotifications::responseTraffic(), std::nullopt,
                     [&](const platform::DistributedNotification&) { ++responses; });
  Exchange exchange;
  ASSERT_TRUE(exchange.service.start());
  EXPECT_EQ(QDBusConnection::sessionBus().interface()->serviceOwner("com.kelvane.helper").value(),
            QDBusConnection::sessionBus().baseService());

  exchange.service.answerTrafficRequest();
  exchange.now += 0.05;
  exchange.service.answerTrafficRequest();
  exchange.service.answerTrafficRequest();
  EXPECT_EQ(exchange.samples, 1);
  EXPECT_EQ(exchange.store->traffic()->front().sent, 10u);
  exchange.now += 0.06;
  exchange.service.answerTrafficRequest();
  EXPECT_EQ(exchange.samples, 2);
  EXPECT_EQ(exchange.store->traffic()->front().sent, 20u);
  // A clock that went back does not stop the answers.
  exchange.now -= 50;
  exchange.service.answerTrafficRequest();
  EXPECT_EQ(exchange.samples, 3);
  // Every request is answered.
  EXPECT_TRUE(pumpUntil([&] { return responses == 5; }));

  // Requests and the quit request arrive over the bus.
  center.post(HelperNotifications::requestTraffic(), std::nullopt);
  center.post(HelperNotifications::terminateHelper(), std::nullopt);
  EXPECT_TRUE(pumpUntil([&] { return exchange.quits == 1 && responses == 6; }));
  center.removeObserver(&marker, std::nullopt);
}

TEST(HelperService, ASecondHelperDoesNotStartWhileTheNameIsOwned) {
  Exchange first;
  ASSERT_TRUE(first.service.start());
  // Another program: a connection of its own.
  Exchange second(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second helper"));
  EXPECT_FALSE(second.service.start());
  EXPECT_FALSE(second.service.isStarted());
  first.service.stop();
  EXPECT_TRUE(second.service.start());
}
