/*
 * Runs the container on a virtual clock and run loop and checks what a refresh does: it updates
 * the providers in the order they were added, merges their stores into its own, then tells the
 * delegate. The test provider and delegate write to one log owned by the fixture, so their order
 * can be compared directly. Tests either advance the whole environment, which fires due timers, or
 * move just the clock and call refresh() themselves.
 */
#include <gtest/gtest.h>

#include "Baselith/DataProvider/DataProviderContainer.h"
#include "Baselith/DataProvider/NumberIdentifier.h"
#include "tests/support/LogCapture.h"
#include "tests/support/VirtualRunLoop.h"

using namespace Baselith;

namespace {

// A provider that logs its updates and publishes a counter of them.
class RecordingProvider : public IDataProvider {
 public:
  // Keeps references to both vectors, so they must outlive the provider; the fixture owns them.
  RecordingProvider(std::string key, std::vector<std::string>& log, std::vector<double>& elapsedSeen)
      : key_(std::move(key)), log_(log), elapsedSeen_(elapsedSeen) {
    // A virtual call in a constructor resolves to this class's own setup(). The members, store_
    // included, are already built at this point.
    setup();
  }
  IDataStore& store() const override { return store_; }
  void setup() override {
    store_.add(NumberIdentifier::make(key_));
    // Starts at zero, so the stored value equals the number of updates so far.
    store_.setValue(key_, std::int64_t{0});
  }
  void update(double elapsed) override {
    log_.push_back(key_);
    elapsedSeen_.push_back(elapsed);
    store_.addValue(key_, std::int64_t{1});
    // The hook runs last, when this update is already logged and counted. Tests use it to change
    // the clock or the container in the middle of a refresh.
    if (onUpdate) onUpdate();
  }
  std::function<void()> onUpdate;

 private:
  std::string key_;
  std::vector<std::string>& log_;
  std::vector<double>& elapsedSeen_;
  // Mutable because store() is const yet hands out a modifiable reference.
  mutable DataStore store_;
};

class RecordingDelegate : public DataProviderContainerDelegate {
 public:
  explicit RecordingDelegate(std::vector<std::string>& log, const IDataStore& store) : log_(log), store_(store) {}
  void containerDidRefresh(double elapsed) override {
    // std::to_string writes six decimals, hence "delegate 1.000000" in the expected log.
    log_.push_back("delegate " + std::to_string(elapsed));
    // What the providers published is already in the merged store.
    seenByDelegate = store_.valueAs<std::int64_t>("A");
  }
  // Starts at -1 to tell "never called" from 0, the value a provider publishes before its first
  // update.
  std::int64_t seenByDelegate = -1;

 private:
  std::vector<std::string>& log_;
  const IDataStore& store_;
};

class DataProviderContainerTest : public testing::Test {
 protected:
  std::shared_ptr<RecordingProvider> provider(const std::string& key) {
    return std::make_shared<RecordingProvider>(key, log, elapsed);
  }
  // As a fixture member it exists before a container made in a test body and outlives it, so the
  // container's timer has a live loop both when it starts and when it stops.
  testing_support::VirtualTimeEnvironment env;
  std::vector<std::string> log;
  std::vector<double> elapsed;
};

}  // namespace

TEST_F(DataProviderContainerTest, RefreshesProvidersInOrderOnItsTimer) {
  DataProviderContainer container(1.0);
  ASSERT_NE(container.timer(), nullptr);
  EXPECT_EQ(env.loop().timerCount(), 1u);
  auto delegate = std::make_shared<RecordingDelegate>(log, container.store());
  container.setDelegate(delegate);
  container.add(provider("A"));
  container.add(provider("B"));
  container.add(provider("C"));

  // Half an interval passes with no refresh, so adding providers does not trigger one by itself.
  env.advance(0.5);
  EXPECT_TRUE(log.empty());
  env.advance(0.5);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "C", "delegate 1.000000"}));
  EXPECT_EQ(elapsed, (std::vector<double>{1.0, 1.0, 1.0}));
  EXPECT_EQ(delegate->seenByDelegate, 1);
  EXPECT_EQ(container.lastRefresh(), env.clock().now());

  // Two more ticks make three rounds of four entries, twelve in all, and each counter stands at 3.
  env.advance(2.0);
  EXPECT_EQ(log.size(), 12u);
  EXPECT_EQ(container.valueOrZero<std::int64_t>("C"), 3);
  EXPECT_EQ(container.stringValue("B"), "3");
  // Reading a missing key gives the zero of the requested type and no error.
  EXPECT_EQ(container.valueOrZero<double>("missing"), 0.0);
  EXPECT_EQ(container.valueOrZero<std::uint8_t>("missing"), 0);
}

TEST_F(DataProviderContainerTest, ElapsedRunsFromTheEndOfThePreviousRefreshOnTheMonotonicClock) {
  // With no interval there is no timer, so refreshes happen just when the test asks for them.
  DataProviderContainer container(std::nullopt);
  auto slow = provider("A");
  container.add(slow);
  slow->onUpdate = [&] { env.clock().advance(0.2); };  // the refresh itself takes 0.2 s
  env.clock().advance(1.0);
  container.refresh();
  env.clock().advance(0.8);
  container.refresh();
  ASSERT_EQ(elapsed.size(), 2u);
  EXPECT_NEAR(elapsed[0], 1.0, 1e-9);
  // Measured from the start of the first refresh this would be 0.2 + 0.8 = 1.0; 0.8 shows that
  // counting begins once the refresh has ended.
  EXPECT_NEAR(elapsed[1], 0.8, 1e-9);

  // Setting the wall clock back does not change the elapsed time.
  slow->onUpdate = nullptr;
  // Moves just the wall clock. Elapsed time must still be 1.0, while lastRefresh() follows the
  // changed wall clock.
  env.clock().setWall(env.clock().now() - 3600);
  env.clock().advance(1.0);
  container.refresh();
  EXPECT_NEAR(elapsed[2], 1.0, 1e-9);
  EXPECT_EQ(container.lastRefresh(), env.clock().now());
}

TEST_F(DataProviderContainerTest, TimerFollowsTheInterval) {
  DataProviderContainer container(std::nullopt);
  EXPECT_EQ(container.timer(), nullptr);
  // Without an interval, start() has nothing to schedule.
  container.start();
  EXPECT_EQ(env.loop().timerCount(), 0u);
  container.add(provider("A"));
  container.setInterval(1.0);
  EXPECT_EQ(env.loop().timerCount(), 1u);
  container.start();  // already running: nothing
  EXPECT_EQ(env.loop().timerCount(), 1u);

  env.advance(0.6);
  // After the restart the second 0.6 s is not enough, although 1.2 s have passed since the timer
  // was first set. The refresh comes 0.4 s later, a full second after the restart.
  container.setInterval(1.0);  // the same value restarts the timer
  env.advance(0.6);
  EXPECT_TRUE(log.empty());
  env.advance(0.4);
  EXPECT_EQ(log.size(), 1u);
  // The restart also resets the starting point for elapsed time: 1.6 s have passed since the
  // container was made, yet the provider is told 1.0.
  EXPECT_DOUBLE_EQ(elapsed[0], 1.0);

  container.setInterval(0.5);
  // One second at the new interval of 0.5 holds two ticks, which brings the log from one entry to
  // three.
  env.advance(1.0);
  EXPECT_EQ(log.size(), 3u);
  container.setInterval(std::nullopt);
  EXPECT_EQ(env.loop().timerCount(), 0u);
  env.advance(5.0);
  EXPECT_EQ(log.size(), 3u);

  testing_support::LogCapture logCapture;
  // A zero interval is refused with a log message and leaves the container without a timer.
  container.setInterval(0.0);  // would fire without pause
  EXPECT_EQ(env.loop().timerCount(), 0u);
  EXPECT_TRUE(logCapture.contains("not a positive number"));
}

TEST_F(DataProviderContainerTest, ProvidersAddedTwiceRefreshTwiceAndGoTogether) {
  DataProviderContainer container(std::nullopt);
  auto a = provider("A");
  auto b = provider("B");
  container.add(a);
  container.add(b);
  container.add(a);
  env.clock().advance(2.0);
  container.refresh();
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "A"}));
  EXPECT_EQ(elapsed, (std::vector<double>{2.0, 2.0, 2.0}));
  // One call drops both entries of the provider, leaving B alone.
  container.remove(a);
  ASSERT_EQ(container.providers().size(), 1u);
  EXPECT_EQ(container.providers()[0], b);
  // Both entries share one store, so a single round counted to 2.
  EXPECT_EQ(container.valueOrZero<std::int64_t>("A"), 2);  // what was merged stays
}

TEST_F(DataProviderContainerTest, ProvidersChangedDuringARefreshCountFromTheNextOne) {
  DataProviderContainer container(std::nullopt);
  auto a = provider("A");
  auto late = provider("L");
  // Adds a provider while the container is going through its list. The running refresh must keep
  // to the providers it started with, so L first appears in the next round.
  a->onUpdate = [&] { container.add(late); };
  container.add(a);
  container.refresh();
  EXPECT_EQ(log, (std::vector<std::string>{"A"}));
  // Otherwise the second refresh would add L once more.
  a->onUpdate = nullptr;
  container.refresh();
  EXPECT_EQ(log, (std::vector<std::string>{"A", "A", "L"}));
}

TEST_F(DataProviderContainerTest, ClearEmptiesProvidersButKeepsTheMergedStore) {
  DataProviderContainer container(1.0);
  auto a = provider("A");
  container.add(a);
  container.refresh();
  // Stops the timer, drops the providers and empties their own stores, while the last merged
  // values stay readable from the container.
  container.clear();
  EXPECT_EQ(container.timer(), nullptr);
  EXPECT_EQ(env.loop().timerCount(), 0u);
  EXPECT_TRUE(container.providers().empty());
  EXPECT_FALSE(a->store().contains("A"));
  EXPECT_TRUE(container.store().contains("A"));
  EXPECT_EQ(container.valueOrZero<std::int64_t>("A"), 1);
}

TEST_F(DataProviderContainerTest, HistorySizeGoesToProvidersNotToTheMergedStore) {
  DataProviderContainer container(std::nullopt);
  auto a = provider("A");
  container.add(a);
  container.refresh();
  container.setHistorySize(10);
  EXPECT_EQ(container.historySize(), 10);
  EXPECT_EQ(a->historySize(), 10);
  // Ten entries after just the initial value and one update: the length of a history follows the
  // configured size and not the number of updates.
  EXPECT_EQ(a->store().history("A")->size(), 10u);
  // The merged store keeps its own size of 60.
  EXPECT_EQ(container.store().historySize(), 60);
}

TEST_F(DataProviderContainerTest, DelegateThatWentAwayIsSkipped) {
  DataProviderContainer container(std::nullopt);
  {
    auto delegate = std::make_shared<RecordingDelegate>(log, container.store());
    // The container does not keep its delegate alive: when the block ends the last shared_ptr is
    // gone and delegate() returns null. Callers must hold on to the delegate themselves.
    container.setDelegate(delegate);
    EXPECT_EQ(container.delegate(), delegate);
  }
  EXPECT_EQ(container.delegate(), nullptr);
  const double before = container.lastRefresh();
  env.clock().advance(1.0);
  container.refresh();  // no providers, no delegate: only the time moves
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(container.lastRefresh(), before + 1.0);
}

TEST_F(DataProviderContainerTest, DestroyingTheContainerStopsItsTimer) {
  {
    DataProviderContainer container(1.0);
    container.add(provider("A"));
    env.advance(1.0);
    EXPECT_EQ(env.loop().timerCount(), 1u);
  }
  EXPECT_EQ(env.loop().timerCount(), 0u);
  // A timer left behind would fire here into a destroyed container; the log stays at the one entry
  // written before.
  env.advance(3.0);
  EXPECT_EQ(log.size(), 1u);
}
