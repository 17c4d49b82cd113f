/*
 * Runs the in-process named notifications and the local user notifications against recorders. The
 * first two tests register observers, through the Notifications functions or on a
 * NotificationCenter of their own, then post and compare what arrived. The later two install a
 * FakeCenter, whose settings, permission answer and list of added requests the test controls. The
 * fake answers every call-back before it returns, so results can be checked straight after a call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "Baselith/Foundation/Notifications.h"

using namespace Baselith;
using platform::Notification;

namespace {
struct Recorder {
  std::vector<std::string> seen;
  void onNotification(const Notification& n) { seen.push_back(n.name); }
};
}  // namespace

TEST(NamedNotifications, ObserversByNameAndSender) {
  Recorder a, b;
  // The Notifications functions take no centre, so registrations outlive this scope unless undone.
  // The observers a and b are local variables and must be removed again before the test ends.
  Notifications::addObserver(&a, &Recorder::onNotification, "Refresh");
  Notifications::addObserver(&a, &Recorder::onNotification, "ModeChanged");
  auto sender = std::make_shared<int>(1);
  Notifications::addObserverForObject(
      &b, [&b](const Notification& n) { b.seen.push_back(n.name); }, NotificationName("Refresh"), sender);

  Notifications::post("NobodyListens");
  Notifications::postWithObject("Refresh", std::make_shared<int>(2));  // another sender
  Notifications::postWithObject("Refresh", sender);
  EXPECT_EQ(a.seen, (std::vector<std::string>{"Refresh", "Refresh"}));  // a takes every sender
  EXPECT_EQ(b.seen, (std::vector<std::string>{"Refresh"}));

  // Removal covers one name only. Afterwards a no longer hears Refresh but still hears
  // ModeChanged, which becomes its third entry.
  Notifications::removeObserver(&a, "Refresh");
  Notifications::post("Refresh");
  Notifications::post("ModeChanged");
  EXPECT_EQ(a.seen, (std::vector<std::string>{"Refresh", "Refresh", "ModeChanged"}));
  Notifications::removeObserverForName(&a, NotificationName("ModeChanged"));
  Notifications::removeObserver(&b, "Refresh");
  Notifications::post("Refresh");
  Notifications::post("ModeChanged");
  EXPECT_EQ(a.seen.size(), 3u);
  EXPECT_EQ(b.seen.size(), 1u);
}

TEST(NamedNotifications, ObjectReachesObserversAndRemovalDuringDeliveryIsSafe) {
  platform::NotificationCenter center;
  int first = 0, second = 0;
  std::string payload;
  center.addObserver(&first, "IpDidChange", [&](const Notification& n) {
    ++first;
    // The cast does no type check, so the type named here must match the one posted below. The
    // later post without an object would give a null pointer, but by then this observer has
    // removed itself.
    payload = *std::static_pointer_cast<const std::string>(n.object);
    // The second observer was registered before the post, yet its count stays 0. A removal must
    // therefore take effect within the delivery that is already running.
    center.removeObserver(&second);  // removes a later observer of the same post
    center.removeObserver(&first);   // and itself
  });
  center.addObserver(&second, "IpDidChange", [&](const Notification&) { ++second; });
  center.post("IpDidChange", std::make_shared<const std::string>("192.0.2.7"));
  center.post("IpDidChange");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(payload, "192.0.2.7");
  EXPECT_EQ(center.observerCount(), 0u);

  // An observer added during delivery gets the next post, not this one.
  int late = 0;
  // Each post of X makes the outer observer register one for late. The first post leaves late at
  // 0; the second reaches the one added by the first, while the one added during the second post
  // has to wait, so late is 1.
  center.addObserver(
      &first, "X", [&](const Notification&) { center.addObserver(&late, "X", [&](const Notification&) { ++late; }); });
  center.post("X");
  EXPECT_EQ(late, 0);
  center.post("X");
  EXPECT_EQ(late, 1);
}

namespace {
// A notification centre with settable settings that records what it is asked.
class FakeCenter : public platform::UserNotificationCenter {
 public:
  platform::NotificationSettings settings;
  // Passed on together with grant, which stays true by default, so a test can offer both a grant
  // and an error at once.
  std::optional<platform::NotificationError> authorizationError;
  bool grant = true;
  std::vector<platform::NotificationRequest> added;
  std::vector<int> authorizationOptions;

  void requestAuthorization(int options,
                            std::function<void(bool, std::optional<platform::NotificationError>)> done) override {
    authorizationOptions.push_back(options);
    done(grant, authorizationError);
  }
  void getNotificationSettings(std::function<void(platform::NotificationSettings)> done) override { done(settings); }
  void add(const platform::NotificationRequest& r,
           std::function<void(std::optional<platform::NotificationError>)> done) override {
    added.push_back(r);
    done(std::nullopt);
  }
};

// Keeps the fake installed for one scope. The destructor clears it even when an ASSERT leaves the
// test early, so the next test does not inherit it.
struct InstalledFake {
  std::shared_ptr<FakeCenter> fake = std::make_shared<FakeCenter>();
  InstalledFake() { platform::setUserNotificationCenter(fake); }
  ~InstalledFake() { platform::setUserNotificationCenter(nullptr); }
};
}  // namespace

TEST(LocalNotifications, ShownOnlyWhenAuthorisedOrProvisional) {
  InstalledFake installed;
  auto& fake = *installed.fake;
  struct Case {
    int status, style;
    bool shown, canShow;
  };
  // A status of 2 or 3 lets the request through whatever the style, while canShow also needs a
  // style other than 0. So {2, 0} adds a request although canShow answers false.
  const Case cases[] = {
      {0, 1, false, false}, {1, 1, false, false}, {2, 0, true, false}, {2, 1, true, true},
      {3, 0, true, false},  {3, 1, true, true},   {3, 2, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "status " << c.status << " style " << c.style);
    fake.settings = {c.status, c.style};
    fake.added.clear();
    // Counts the calls because a suppressed notification never reports back: the caller gets
    // neither an error nor a success to wait for.
    int callbacks = 0;
    Notifications::showLocalNotification("Title", "Body", [&](auto error) {
      ++callbacks;
      EXPECT_FALSE(error);
    });
    EXPECT_EQ(fake.added.size(), c.shown ? 1u : 0u);
    EXPECT_EQ(callbacks, c.shown ? 1 : 0);
    // Left empty at first, so that a missing answer differs from an answer of false.
    std::optional<bool> canShow;
    Notifications::canShowNotifications([&](bool v) { canShow = v; });
    EXPECT_EQ(canShow, c.canShow);
  }

  fake.settings = {2, 1};
  fake.added.clear();
  Notifications::showLocalNotification("Same", "Text");
  Notifications::showLocalNotification("Same", "Text");
  ASSERT_EQ(fake.added.size(), 2u);
  // Equal title and text still give two separate requests, each with a fresh identifier in the
  // form of a version 4 UUID.
  EXPECT_NE(fake.added[0].identifier, fake.added[1].identifier);
  EXPECT_THAT(fake.added[0].identifier,
              testing::MatchesRegex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}"));
  EXPECT_EQ(fake.added[0].title, "Same");
  EXPECT_TRUE(fake.added[0].defaultSound);
}

TEST(LocalNotifications, AuthorisationResultAndTheCentreWithoutService) {
  {
    InstalledFake installed;
    std::optional<Notifications::AuthorizationResult> result;
    Notifications::requestAuthorization([&](auto r) { result = r; });
    ASSERT_TRUE(result);
    EXPECT_EQ(std::get<bool>(*result), true);
    EXPECT_EQ(installed.fake->authorizationOptions, std::vector<int>{7});
    installed.fake->authorizationError = platform::NotificationError{"refused"};
    Notifications::requestAuthorization([&](auto r) { result = r; });
    // The fake still reports grant as true here, so the result shows that an error takes
    // precedence over the granted flag.
    EXPECT_EQ(std::get<platform::NotificationError>(*result).message, "refused");
    Notifications::requestAuthorization();  // without a call-back nothing happens
  }
  // Without an installed centre nothing is authorised and nothing is shown.
  std::optional<bool> canShow;
  // The fake was uninstalled at the end of the block above. The question is still answered, with
  // false, whereas showing a notification leaves its call-back uncalled.
  Notifications::canShowNotifications([&](bool v) { canShow = v; });
  EXPECT_EQ(canShow, false);
  bool called = false;
  Notifications::showLocalNotification("T", "B", [&](auto) { called = true; });
  EXPECT_FALSE(called);
}
