/*
 * Runs the controller on scripted interfaces, a temporary database file and virtual time, and
 * checks the traffic counters it keeps for the day, the month and the whole history. Bytes go into
 * source_, a tick during time_.advance() adds them to the controller's store and the database
 * cache, and a save writes the cache to the file, which savedRows() reads back through a second
 * database. Settings and earlier history have to be in place before start(), because the counters
 * are seeded there. Dropping the controller and the database and starting again stands for a new
 * run of the program. The last test uses the machine's own interfaces and processes instead of the
 * scripted ones.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <thread>

#include "Baselith/DataProvider/StringIdentifier.h"
#include "Baselith/Foundation/Notifications.h"
#include "Ostravo_Pro/Core/Controller.h"
#include "Ostravo_Pro/Core/Identifiers.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "platform/core/Calendar.h"
#include "platform/core/Locale.h"
#include "platform/core/UserDefaults.h"
#include "tests/Ostravo_Pro/FakeMonitors.h"
#include "tests/support/DateTestSupport.h"
#include "tests/support/ScriptedNetworkSource.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualRunLoop.h"

using namespace Ostravo;
using platform::kernel::InterfaceKind;
using testing_support::PinnedDateEnvironment;
using testing_support::ScriptedNetworkSource;

namespace {

// The order of the fields is the order in which counters() and the expected values fill them: down
// before up, for today, the month and the whole history.
struct Counters {
  std::uint64_t todayDown, todayUp, monthDown, monthUp, totalDown, totalUp;
  friend bool operator==(const Counters&, const Counters&) = default;
  // Lets a failed comparison print the six numbers instead of raw bytes.
  friend std::ostream& operator<<(std::ostream& out, const Counters& c) {
    return out << "{today " << c.todayDown << "/" << c.todayUp << ", month " << c.monthDown << "/" << c.monthUp
               << ", total " << c.totalDown << "/" << c.totalUp << "}";
  }
};

class CountingObserver : public Baselith::Observer {
 public:
  void update() override {
    // Counted before the callback runs, so the callback already sees the new number.
    ++calls;
    if (onUpdate) onUpdate();
  }
  int calls = 0;
  std::function<void()> onUpdate;
};

class ControllerTest : public testing::Test {
 protected:
  ControllerTest() : defaultsRoot_(folder_.path() / "config"), zone_("Europe/Berlin"), locale_("en_US") {
    Settings::resetCache();
    setNow(2024, 3, 7, 12, 0);
    // No default route is set here. A test that wants an interface detected calls
    // source_->route(); without that a start finds none.
    source_->add("lo", InterfaceKind::Loopback, IFF_UP | IFF_LOOPBACK);
    source_->add("eth0");
    source_->add("wlan0", InterfaceKind::Wireless);
  }
  ~ControllerTest() override {
    controller_.reset();
    Settings::resetCache();
  }

  std::filesystem::path databaseFile() const { return folder_.path() / "data" / "Persistence.sqlite"; }
  std::shared_ptr<Database> database() {
    // Made on first use, so a test can fill the cache before start() and the controller then
    // receives that same object.
    if (!database_) database_ = std::make_shared<Database>(databaseFile());
    return database_;
  }

  Controller& start() {
    Controller::Dependencies parts;
    parts.network = std::make_shared<Sondex::NetworkController>(source_);
    parts.processor = processor_;
    parts.connections = std::make_shared<testing_support::FakeConnectionsController>();
    parts.database = database();
    parts.addressLookup = [this](Sondex::Ip::Completion completion) { lookups_.push_back(std::move(completion)); };
    // The new controller is made before the old one is released by the assignment. A test that
    // wants one run to end before the next begins resets controller_ first.
    controller_ = Controller::make(std::move(parts));
    return *controller_;
  }

  void setNow(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    time_.clock().setWall(PinnedDateEnvironment::at(y, mo, d, h, mi, s));
  }

  // Moves virtual time on in steps of `step` seconds, sending the bytes
  // through the interface before each step.
  void run(double seconds, const std::string& interface, std::uint64_t downloadPerStep, std::uint64_t uploadPerStep,
           double step = 1.0) {
    // The bytes go in before the time moves, so the tick within a step finds them. With steps of
    // one second, run(30, "eth0", 1000, 100) sends 30000 down and 3000 up.
    for (double t = 0; t < seconds; t += step) {
      source_->transfer(interface, downloadPerStep, uploadPerStep);
      time_.advance(step);
    }
  }

  Counters counters() const {
    auto& store = controller_->container().store();
    auto value = [&](const char* key) { return store.valueAs<std::uint64_t>(key); };
    return {value("N_TD_DL"), value("N_TD_UL"), value("N_TM_DL"), value("N_TM_UL"), value("N_TT_DL"), value("N_TT_UL")};
  }

  // What a second reader finds in the file right now.
  DatabaseCache::Map savedRows() {
    // Reads the file afresh, so it shows only what was saved and not what the running controller
    // still holds in its cache.
    Database reader(databaseFile());
    return reader.cache().data();
  }

  testing_support::TempFolder folder_;
  platform::ScopedDefaultsRoot defaultsRoot_;
  platform::ScopedTimeZone zone_;
  platform::ScopedLocale locale_;
  testing_support::VirtualTimeEnvironment time_;
  std::shared_ptr<ScriptedNetworkSource> source_ = std::make_shared<ScriptedNetworkSource>();
  std::shared_ptr<Database> database_;
  std::shared_ptr<testing_support::FakeProcessorController> processor_ =
      std::make_shared<testing_support::FakeProcessorController>();
  std::vector<Sondex::Ip::Completion> lookups_;
  std::shared_ptr<Controller> controller_;
};

TEST_F(ControllerTest, TheTickCountsTheSameBytesAtEveryInterval) {
  std::vector<Counters> results;
  for (double interval : {0.5, 1.0, 2.0}) {
    SCOPED_TRACE(interval);
    // A folder for each interval, so each round starts with an empty history.
    testing_support::TempFolder folder;
    Settings::interval.set(interval);
    database_ = std::make_shared<Database>(folder.path() / "Persistence.sqlite");
    source_->route("eth0");
    start();
    // 250 bytes down and 25 up every quarter second, between the ticks.
    std::shared_ptr<platform::Timer> traffic;
    // The offset keeps the traffic away from the ticks: the first transfer comes at 0.35 s and the
    // last at 59.85 s, which makes 239. The tick at 60 s, common to the three intervals, has then
    // counted them all.
    time_.loop().postDelayed(
        0.1, [&] { traffic = time_.loop().scheduleRepeating(0.25, [&] { source_->transfer("eth0", 250, 25); }); });
    time_.advance(60);
    // Ends the traffic before the next round, which would otherwise be fed by two timers on the
    // same loop.
    traffic->invalidate();
    results.push_back(counters());
    EXPECT_EQ(database_->cache().dayTotal("eth0", 7, 3, 2024), (TrafficTotals{239 * 250, 239 * 25}));
    controller_.reset();
  }
  const Counters expected{239 * 250, 239 * 25, 239 * 250, 239 * 25, 239 * 250, 239 * 25};
  EXPECT_THAT(results, testing::ElementsAre(expected, expected, expected));
}

TEST_F(ControllerTest, CountsSaveAndReopenGiveTheSameTotals) {
  database()->cache().set("eth0", 6, 3, 2024, 7000, 700);  // yesterday, from an earlier run
  source_->route("eth0");
  start();
  // Yesterday's bytes belong to the month and the whole history but not to today, so the first
  // pair starts at zero.
  EXPECT_EQ(counters(), (Counters{0, 0, 7000, 700, 7000, 700}));
  run(30, "eth0", 1000, 100);
  const Counters counted = counters();
  EXPECT_EQ(counted, (Counters{30000, 3000, 37000, 3700, 37000, 3700}));
  ASSERT_TRUE(controller_->database().save());
  // Both have to go: with the old database object kept, the second start would find the totals in
  // its cache and prove nothing about the file.
  controller_.reset();
  database_.reset();

  start();  // a new run on the same file
  EXPECT_EQ(counters(), counted);
  // One row for the seeded 6 March and one for the counted 7 March.
  EXPECT_EQ(savedRows().size(), 2u);
}

TEST_F(ControllerTest, DayAndMonthRollOverOnTheWholeDate) {
  // Ticks at half seconds: 30 of them before midnight, 30 after.
  time_.clock().setWall(PinnedDateEnvironment::at(2024, 1, 31, 23, 59, 30) - 0.5);
  database()->cache().set("eth0", 31, 1, 2024, 1000, 10);
  database()->cache().set("eth0", 15, 1, 2024, 4000, 40);
  database()->cache().set("eth0", 24, 12, 2023, 4000, 40);
  source_->route("eth0");
  start();
  // The month adds the two January rows, 1000 + 4000 = 5000; the December row only counts in the
  // whole history, 9000.
  EXPECT_EQ(counters(), (Counters{1000, 10, 5000, 50, 9000, 90}));

  run(60, "eth0", 10, 1);  // 30 s before midnight, 30 s after
  // Each side of midnight brings 30 * 10 = 300. The new day and month start from zero and hold the
  // second half, while the whole history takes both: 9000 + 600 = 9600.
  EXPECT_EQ(counters(), (Counters{300, 30, 300, 30, 9600, 150}));
  EXPECT_EQ(database_->cache().dayTotal("eth0", 31, 1, 2024), (TrafficTotals{1300, 40}));
  EXPECT_EQ(database_->cache().dayTotal("eth0", 1, 2, 2024), (TrafficTotals{300, 30}));
  // The change of day saved the history.
  auto rows = savedRows();
  EXPECT_EQ(rows.at({"eth0", 31, 1, 2024}), (TrafficTotals{1300, 40}));
  EXPECT_TRUE(rows.contains({"eth0", 1, 2, 2024}));

  // The same day of the month one month on: the day and the month change.
  setNow(2024, 3, 1, 12, 0);
  run(1, "eth0", 10, 1);
  EXPECT_EQ(counters(), (Counters{10, 1, 10, 1, 9610, 151}));
  // The same day and month one year on.
  setNow(2025, 3, 1, 12, 0);
  run(1, "eth0", 10, 1);
  EXPECT_EQ(counters(), (Counters{10, 1, 10, 1, 9620, 152}));
  // The clock set back: the day shows what that day already holds.
  setNow(2024, 1, 31, 18, 0);
  run(1, "eth0", 10, 1);
  // 31 January held 1300 and gains 10. Its month is 1000 + 4000 + 300 + 10 = 5310, without the
  // February and March bytes, and the whole history simply goes on to 9630.
  EXPECT_EQ(counters(), (Counters{1310, 41, 5310, 81, 9630, 153}));
}

TEST_F(ControllerTest, AChangeOfTimeZoneMovesTheDayWithinTheSameMinute) {
  // 23:30:10 in Berlin; in Tokyo, eight hours on, it is the next day.
  setNow(2024, 3, 7, 23, 30, 10);
  source_->route("eth0");
  start();
  run(2, "eth0", 10, 1);
  EXPECT_EQ(database_->cache().dayTotal("eth0", 7, 3, 2024), (TrafficTotals{20, 2}));
  // In force until the end of the test. The same instant now reads 07:30 on 8 March; the minute is
  // still 30, so watching only the minute would miss the new day.
  platform::ScopedTimeZone tokyo("Asia/Tokyo");
  run(2, "eth0", 10, 1);
  EXPECT_EQ(database_->cache().dayTotal("eth0", 7, 3, 2024), (TrafficTotals{20, 2}));
  EXPECT_EQ(database_->cache().dayTotal("eth0", 8, 3, 2024), (TrafficTotals{20, 2}));
}

TEST_F(ControllerTest, CountersFollowTheInterface) {
  database()->cache().set("eth0", 7, 3, 2024, 100, 1);
  database()->cache().set("wlan0", 7, 3, 2024, 5000, 50);
  database()->cache().set("wlan0", 1, 1, 2024, 9000, 90);
  source_->route("eth0");
  start();
  EXPECT_EQ(counters(), (Counters{100, 1, 100, 1, 100, 1}));
  run(2, "eth0", 10, 1);
  EXPECT_EQ(counters(), (Counters{120, 3, 120, 3, 120, 3}));

  source_->route("wlan0");
  // The counters change over to what wlan0 already has: 5000 + 7 = 5007 for today and the month,
  // and 5007 + 9000 = 14007 with its January row. What eth0 counted stays under eth0.
  run(1, "wlan0", 7, 7);
  EXPECT_EQ(controller_->adapter()->identifier(), "wlan0");
  EXPECT_EQ(counters(), (Counters{5007, 57, 5007, 57, 14007, 147}));
  EXPECT_EQ(database_->cache().dayTotal("eth0", 7, 3, 2024), (TrafficTotals{120, 3}));
  EXPECT_EQ(database_->cache().dayTotal("wlan0", 7, 3, 2024), (TrafficTotals{5007, 57}));
}

TEST_F(ControllerTest, AChosenInterfaceIsSeededFromItsOwnHistory) {
  database()->cache().set("wlan0", 7, 3, 2024, 5000, 50);
  // The choice wins over the default route, which points to eth0, and switches detection off.
  Settings::customAdapter.set("wlan0");
  source_->route("eth0");
  start();
  EXPECT_FALSE(controller_->network().isAutoDetectEnabled());
  EXPECT_EQ(controller_->adapter()->identifier(), "wlan0");
  EXPECT_EQ(counters(), (Counters{5000, 50, 5000, 50, 5000, 50}));
  EXPECT_EQ(lookups_.size(), 1u);  // one per start, made once the chosen interface is in place
}

TEST_F(ControllerTest, AChosenInterfaceThatIsNotPresentLeavesDetectionOn) {
  // No such interface is in the source, so the controller falls back to the one with the default
  // route.
  Settings::customAdapter.set("eth9");
  source_->route("eth0");
  start();
  EXPECT_TRUE(controller_->network().isAutoDetectEnabled());
  EXPECT_EQ(controller_->adapter()->identifier(), "eth0");
}

TEST_F(ControllerTest, CountersExistWithoutAnInterfaceAndStartCountingWhenOneComes) {
  database()->cache().set("eth0", 7, 3, 2024, 100, 1);
  start();  // no default route: no interface
  EXPECT_EQ(controller_->adapter(), nullptr);
  auto& store = controller_->container().store();
  // The identifiers exist from the start, so whoever shows them finds a zero instead of a missing
  // value.
  for (const char* key : {"N_TD_DL", "N_TD_UL", "N_TM_DL", "N_TM_UL", "N_TT_DL", "N_TT_UL"}) {
    EXPECT_TRUE(store.contains(key)) << key;
  }
  EXPECT_EQ(counters(), (Counters{0, 0, 0, 0, 0, 0}));
  run(2, "eth0", 10, 1);
  // Bytes sent while no interface is in use are lost to the counters: later the total is 110, not
  // 130.
  EXPECT_EQ(counters(), (Counters{0, 0, 0, 0, 0, 0}));

  // The first reading of the new interface is its baseline: the second
  // tick is the first to count.
  source_->route("eth0");
  run(2, "eth0", 10, 1);
  EXPECT_EQ(counters(), (Counters{110, 2, 110, 2, 110, 2}));
}

TEST_F(ControllerTest, TheHistoryIsSavedEveryFiveMinutes) {
  source_->route("eth0");
  start();
  run(299, "eth0", 10, 1);
  // One second short of the interval, so the file must still be without rows although the cache
  // holds 2990 bytes.
  EXPECT_TRUE(savedRows().empty());
  run(2, "eth0", 10, 1);
  // The save at 300 s runs just before that second's tick.
  auto rows = savedRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.at({"eth0", 7, 3, 2024}), (TrafficTotals{2990, 299}));
  run(300, "eth0", 10, 1);
  // The save at 600 s again comes before that second's tick, so it holds 599 ticks of 10 bytes.
  EXPECT_EQ(savedRows().at({"eth0", 7, 3, 2024}), (TrafficTotals{5990, 599}));
}

TEST_F(ControllerTest, AHistoryHeldByAnotherProgramAtStartJoinsTheCountersWhenASaveReadsIt) {
  database()->cache().set("eth0", 7, 3, 2024, 1000, 100);
  ASSERT_TRUE(database_->save());
  database_.reset();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(databaseFile().c_str(), &other), SQLITE_OK);
  // The open transaction keeps the file locked, so the controller has to start without the
  // history.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);

  source_->route("eth0");
  start();
  ASSERT_EQ(database_->status(), Database::Status::waiting);
  run(10, "eth0", 10, 1);
  // Only what was counted since the start; the 1000 bytes in the file are not known yet.
  EXPECT_EQ(counters(), (Counters{100, 10, 100, 10, 100, 10}));

  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // Long enough for one save to come due, which now finds the file free. The counters then hold
  // the old 1000 bytes and 310 ticks of 10: 4100.
  run(Controller::saveInterval, "eth0", 10, 1);
  EXPECT_EQ(database_->status(), Database::Status::open);
  // 300 s of counting after the first 10: the save at 300 s read the file.
  EXPECT_EQ(counters(), (Counters{4100, 410, 4100, 410, 4100, 410}));
  // Written before the tick of second 300, so it holds 1000 + 299 * 10 = 3990 and not the later
  // ticks.
  EXPECT_EQ(savedRows().at({"eth0", 7, 3, 2024}), (TrafficTotals{3990, 399}));
}

TEST_F(ControllerTest, CountersSaturate) {
  // Ten more bytes would wrap round to 4. The sum has to stop at the largest value, in the counter
  // and in the cache alike, while today's own count stays exact.
  database()->cache().set("eth0", 6, 3, 2024, UINT64_MAX - 5, 0);
  source_->route("eth0");
  start();
  run(1, "eth0", 10, 0);
  EXPECT_EQ(counters().totalDown, UINT64_MAX);
  EXPECT_EQ(database_->cache().total("eth0").download, UINT64_MAX);
  EXPECT_EQ(counters().todayDown, 10u);
}

TEST_F(ControllerTest, ObserversAreCalledAfterEveryTickInOrder) {
  source_->route("eth0");
  start();
  CountingObserver a, b, c;
  std::vector<char> order;
  a.onUpdate = [&] { order.push_back('a'); };
  b.onUpdate = [&] {
    order.push_back('b');
    controller_->removeObserver(&b);  // removing during the fan-out
    controller_->removeObserver(&c);  // does not change the one in progress
  };
  c.onUpdate = [&] { order.push_back('c'); };
  controller_->addObserver(&a);
  controller_->addObserver(&b);
  controller_->addObserver(&a);  // twice: called twice
  controller_->addObserver(&c);
  time_.advance(1);
  // The observer c is still called in this round although b has just removed it: the round goes
  // through the observers as they were when it began.
  EXPECT_EQ(order, (std::vector<char>{'a', 'b', 'a', 'c'}));
  time_.advance(1);
  EXPECT_EQ(order, (std::vector<char>{'a', 'b', 'a', 'c', 'a', 'a'}));
  // Removes both registrations of a, so its count stays at the four calls of the first two ticks.
  controller_->removeObserver(&a);
  time_.advance(1);
  EXPECT_EQ(a.calls, 4);
}

TEST_F(ControllerTest, StartUpAppliesTheSettingsAndRegistersTheGraphAliases) {
  // Set before start(), because this test is about the values the controller takes over while it
  // is being made.
  Settings::bitMode.set(true);
  Settings::disableProcesses.set(true);
  source_->route("eth0");
  start();
  EXPECT_TRUE(controller_->network().useBits());
  EXPECT_EQ(controller_->network().historySize(), 60);
  EXPECT_FALSE(controller_->processor().collectProcessInformation());
  // Providers in their order of refresh: network, processor, helper bridge.
  auto& container = dynamic_cast<Baselith::DataProviderContainer&>(controller_->container());
  ASSERT_EQ(container.providers().size(), 3u);
  EXPECT_EQ(container.providers()[0].get(), &controller_->network());
  EXPECT_EQ(container.providers()[1].get(), processor_.get());
  EXPECT_EQ(container.providers()[2].get(), &controller_->helper());
  time_.advance(1);  // the first refresh brings the rates into the container's store
  EXPECT_EQ(processor_->updates, 1);
  auto downloadRate = controller_->container().store().identifier("N_G_DL");
  ASSERT_NE(downloadRate, nullptr);
  // The graph identifier is an alias that leads to the rate itself, so the graph and the rate read
  // the same data.
  EXPECT_EQ(downloadRate->identifier(), "N_S_DL");
  EXPECT_EQ(controller_->container().interval(), 1.0);
  ASSERT_EQ(controller_->container().store().contains("N_G_UL"), true);

  controller_.reset();
  // processor_ is the same object in both runs and still has collecting switched off, so the
  // second start has to switch it on explicitly.
  Settings::disableProcesses.set(false);
  start();
  EXPECT_TRUE(controller_->processor().collectProcessInformation());
}

TEST_F(ControllerTest, PublicAddressAnswersAreStoredOnTheMainThreadNewestLast) {
  source_->route("eth0");
  int posted = 0;
  Baselith::Notifications::addObserver(
      this, [&](const platform::Notification&) { ++posted; }, NotificationNames::ipDidChange);
  start();
  ASSERT_EQ(lookups_.size(), 1u);  // one lookup per start
  EXPECT_EQ(Settings::externalIp(), std::nullopt);
  // A change of interface looks again.
  source_->route("wlan0");
  // A new route is noticed at the next tick, not when it is set.
  time_.advance(1);
  ASSERT_EQ(lookups_.size(), 2u);

  auto newest = std::make_shared<Sondex::ExternalIp>();
  newest->ip = "192.0.2.1";
  newest->countryCode = "DE";
  std::thread([&] { lookups_[1](newest); }).join();  // answers arrive on another thread
  // The thread has ended, so its answer is already waiting for the main loop; nothing may be
  // stored or posted until that loop runs.
  EXPECT_EQ(posted, 0);
  time_.loop().runPending();
  EXPECT_EQ(Settings::externalIp(), "192.0.2.1");
  EXPECT_EQ(Settings::countryCode(), "DE");
  EXPECT_EQ(posted, 1);

  // An older lookup answering late does not replace the newer answer.
  std::thread([&] { lookups_[0](std::make_shared<Sondex::ExternalIp>()); }).join();
  time_.loop().runPending();
  EXPECT_EQ(Settings::externalIp(), "192.0.2.1");

  // A failed lookup gives "-" for both.
  source_->route("eth0");
  time_.advance(1);
  ASSERT_EQ(lookups_.size(), 3u);
  // Called on the main thread, this answer takes effect at once, without a pass of the loop.
  lookups_[2](std::make_shared<Sondex::ExternalIp>());
  EXPECT_EQ(Settings::externalIp(), "-");
  EXPECT_EQ(Settings::countryCode(), "-");
  // One post for the first answer and one for this failure; the late answer that was ignored
  // posted nothing.
  EXPECT_EQ(posted, 2);
  // The callback refers to a local variable, so it has to be removed before the test returns.
  Baselith::Notifications::removeObserver(this, NotificationNames::ipDidChange);
}

}  // namespace

namespace {

// The parts the application uses, on this machine's kernel.
TEST_F(ControllerTest, RunsOnTheRealInterfacesProcessesAndSockets) {
  // Just the database and the lookup are given, and the controller supplies the rest itself. The
  // database stays in the temporary folder, and the empty lookup keeps the test from asking for a
  // public address.
  Controller::Dependencies parts;
  parts.database = database();
  parts.addressLookup = [](Sondex::Ip::Completion) {};
  controller_ = Controller::make(std::move(parts));
  EXPECT_TRUE(controller_->processor().collectProcessInformation());
  // Kept until the end of the test, so the request is still held when the process list is read.
  auto request = controller_->processor().requestProcesses();
  time_.advance(3);
  auto& store = controller_->container().store();
  for (const char* key : {"N_TD_DL", "N_TM_UL", "N_TT_DL", "N_S_DL", "CPU_T"}) EXPECT_TRUE(store.contains(key)) << key;
  EXPECT_FALSE(controller_->processor().processes().empty());
  (void)controller_->connections().connections(false, false);
}

}  // namespace
