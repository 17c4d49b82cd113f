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
  // The sent count of the sampled process; it moves with every sample
  // unless frozen.
  std::uint64_t sent = 0;
  bool frozen = false;
  int quits = 0;
  double now = 100;
  Helper::HelperService service{connection,
                                platform::DistributedNotificationCenter::defaultCenter(),
                                store,
                                [this] {
                                  ++samples;
                                  if (!frozen) sent = 10u * static_cast<std::uint64_t>(samples);
                                  return std::vector<Auxilo::ProcessTrafficInfo>{{1, "p", sent, 0}};
                                },
                                [this] { ++quits; },
                                0.1,
                                [this] { return now; }};
};

}  // namespace

TEST(HelperService, RequestsWithinTheIntervalGetOneAnswerWithTheListAlreadyWrittenAndNoChangeWritesNothing) {
  auto& center = platform::DistributedNotificationCenter::defaultCenter();
  int responses = 0;
  int marker;
  center.addObserver(&marker, HelperNotifications::responseTraffic(), std::nullopt,
                     [&](const platform::DistributedNotification&) { ++responses; });
  Exchange exchange;
  ASSERT_TRUE(exchange.service.start());
  EXPECT_EQ(QDBusConnection::sessionBus().interface()->serviceOwner("com.kelvane.helper").value(),
            QDBusConnection::sessionBus().baseService());

  // A flood within the interval: one sample, one more answer, then silence.
  exchange.service.answerTrafficRequest();
  exchange.now += 0.05;
  for (int i = 0; i < 20; ++i) exchange.service.answerTrafficRequest();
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
  EXPECT_EQ(exchange.service.storeWrites(), 3u);
  // A sample that changes nothing is answered but not written.
  exchange.frozen = true;
  exchange.now += 1;
  exchange.service.answerTrafficRequest();
  EXPECT_EQ(exchange.samples, 4);
  EXPECT_EQ(exchange.service.storeWrites(), 3u);
  EXPECT_EQ(exchange.store->traffic()->front().sent, 30u);
  EXPECT_TRUE(pumpUntil([&] { return responses == 5; }));
  // No answer beyond those.
  testing_support::settle();
  EXPECT_EQ(responses, 5);

  // Requests and the quit request arrive over the bus.
  exchange.now += 1;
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
