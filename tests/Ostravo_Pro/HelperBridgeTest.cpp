// The helper bridge with a scripted shared store, bus owner, presence and
// process start times: how answers fold into per-name items, whose answers
// count, when requests go out and how often the presence is asked.

#include <gtest/gtest.h>

#include "Auxilo/Shared/HelperDataModel.h"
#include "Auxilo/Shared/HelperNotifications.h"
#include "Ostravo_Pro/Core/HelperBridge.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "platform/core/Clock.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/TempFolder.h"

using Auxilo::ProcessTrafficInfo;
using Ostravo::HelperBridge;
using Ostravo::NetworkTrafficItem;

namespace {

// The shared store as the helper left it: a list, or nothing readable.
class ScriptedModel final : public Auxilo::IHelperDataModel {
 public:
  std::optional<std::vector<ProcessTrafficInfo>> list;
  void clear() override {}
  void setSensors(const std::vector<Auxilo::Sensor>&) override {}
  void setFans(const std::vector<Auxilo::Fan>&) override {}
  void setTraffic(const std::vector<ProcessTrafficInfo>& traffic) override { list = traffic; }
  void setSingleBatteryDevices(const Auxilo::SingleBatteryDevices&) override {}
  void setDoubleBatteryDevices(const Auxilo::DoubleBatteryDevices&) override {}
  std::optional<std::vector<Auxilo::Sensor>> sensors() const override { return std::nullopt; }
  std::optional<std::vector<Auxilo::Fan>> fans() const override { return std::nullopt; }
  std::optional<std::vector<ProcessTrafficInfo>> traffic() const override {
    ++reads;
    return list;
  }
  mutable int reads = 0;
  std::optional<Auxilo::SingleBatteryDevices> singleBatteryDevices() const override { return std::nullopt; }
  std::optional<Auxilo::DoubleBatteryDevices> doubleBatteryDevices() const override { return std::nullopt; }
};

constexpr const char* kOwner = ":1.7";
// When this program started, in clock ticks after boot.
constexpr std::uint64_t kOwnStart = 1000;

class HelperBridgeTest : public testing::Test {
 protected:
  HelperBridgeTest() : defaultsRoot_(folder_.path() / "config"), clockGuard_(clock_) {
    Ostravo::Settings::resetCache();
    HelperBridge::Dependencies deps;
    deps.model = model_;
    deps.isRunning = [this] {
      ++presenceQuestions_;
      return running_;
    };
    deps.busOwner = [this] {
      ++ownerQuestions_;
      return owner_;
    };
    deps.post = [this](const std::string& name) { posted_.push_back(name); };
    deps.ownStart = [] { return std::optional<std::uint64_t>(kOwnStart); };
    deps.startOf = [this](std::uint64_t pid) -> std::optional<std::uint64_t> {
      auto found = alive_.find(pid);
      if (found == alive_.end()) return std::nullopt;
      return found->second;
    };
    deps.observeBus = false;
    bridge_ = std::make_unique<HelperBridge>(std::move(deps));
    // A page shows the rates: every refresh asks.
    rates_ = bridge_->requestRates();
    posted_.clear();
  }
  ~HelperBridgeTest() override { Ostravo::Settings::resetCache(); }

  // A refresh asks, and the helper answers with the list.
  void answer(std::vector<ProcessTrafficInfo> list, const std::string& sender = kOwner) {
    bridge_->update(1);
    model_->list = std::move(list);
    bridge_->trafficResponseReceived(sender);
  }
  const NetworkTrafficItem& item(const std::string& name) {
    auto found = bridge_->trafficItems().find(name);
    EXPECT_NE(found, bridge_->trafficItems().end()) << name;
    static const NetworkTrafficItem none;
    return found == bridge_->trafficItems().end() ? none : *found->second;
  }

  testing_support::TempFolder folder_;
  platform::ScopedDefaultsRoot defaultsRoot_;
  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
  platform::ScopedClock clockGuard_;
  std::shared_ptr<ScriptedModel> model_ = std::make_shared<ScriptedModel>();
  bool running_ = true;
  std::optional<std::string> owner_ = kOwner;
  int presenceQuestions_ = 0;
  int ownerQuestions_ = 0;
  std::vector<std::string> posted_;
  // Live processes by pid: their start times.
  std::map<std::uint64_t, std::uint64_t> alive_;
  std::unique_ptr<HelperBridge> bridge_;
  Sondex::SamplingRequest rates_;
};

struct Figures {
  std::uint64_t pid, sent, received, uploadDelta, downloadDelta, totalSent, totalReceived;
  bool isActive;
  friend bool operator==(const Figures&, const Figures&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Figures& f) {
    return out << "{pid " << f.pid << ", counters " << f.sent << "/" << f.received << ", deltas " << f.uploadDelta
               << "/" << f.downloadDelta << ", totals " << f.totalSent << "/" << f.totalReceived
               << (f.isActive ? ", active}" : ", inactive}");
  }
};

Figures figures(const NetworkTrafficItem& i) {
  return {i.pid, i.sent, i.received, i.uploadDelta, i.downloadDelta, i.totalSent, i.totalReceived, i.isActive};
}

}  // namespace

TEST_F(HelperBridgeTest, TheFirstAnswerIsTheBaselineAndLaterOnesCountTheirRise) {
  answer({{10, "curl", 1000, 200}, {11, "", 5, 5}});
  EXPECT_EQ(figures(item("curl")), (Figures{10, 1000, 200, 0, 0, 0, 0, true}));
  EXPECT_EQ(bridge_->trafficItems().size(), 1u) << "an empty name makes no item";

  answer({{10, "curl", 1500, 260}});
  EXPECT_EQ(figures(item("curl")), (Figures{10, 1500, 260, 500, 60, 500, 60, true}));

  // Absent: zero deltas, inactive, totals kept.
  answer({{12, "ssh", 7, 7}});
  EXPECT_EQ(figures(item("curl")), (Figures{10, 1500, 260, 0, 0, 500, 60, false}));

  // Back: counted from its last counters.
  answer({{10, "curl", 1600, 300}});
  EXPECT_EQ(figures(item("curl")), (Figures{10, 1600, 300, 100, 40, 600, 100, true}));

  // Counters that went down count nothing.
  answer({{10, "curl", 100, 300}});
  EXPECT_EQ(figures(item("curl")), (Figures{10, 100, 300, 0, 0, 600, 100, true}));
}

TEST_F(HelperBridgeTest, TwoProcessesOfOneNameAreSummedNeverDiffedAgainstEachOther) {
  answer({{20, "worker", 100'000, 0}, {21, "worker", 10, 0}});
  answer({{20, "worker", 100'500, 0}, {21, "worker", 40, 0}});
  // Diffing the two against each other would book about 100,000 bytes.
  const auto& w = item("worker");
  EXPECT_EQ(w.uploadDelta, 530u);
  EXPECT_EQ(w.totalSent, 530u);
  EXPECT_EQ(w.pid, 20u) << "the process that moved the most";

  answer({{20, "worker", 100'500, 0}, {21, "worker", 1040, 0}});
  EXPECT_EQ(item("worker").pid, 21u);
  EXPECT_EQ(item("worker").sent, 1040u);
  EXPECT_EQ(item("worker").totalSent, 1530u);
}

TEST_F(HelperBridgeTest, ARestartedProcessIsFollowedAndItsNewCountersStartFromTheirOwnBaseline) {
  answer({{30, "app", 5000, 5000}});
  answer({{30, "app", 6000, 5000}});
  // Restarted: a new pid whose totals start small; the old pid is gone.
  answer({{31, "app", 100, 50}});
  EXPECT_EQ(figures(item("app")), (Figures{31, 100, 50, 0, 0, 1000, 0, true}));
  answer({{31, "app", 400, 80}});
  EXPECT_EQ(figures(item("app")), (Figures{31, 400, 80, 300, 30, 1300, 30, true}));
}

TEST_F(HelperBridgeTest, TotalsSaturate) {
  const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
  answer({{1, "a", 0, 0}, {2, "a", 0, 0}});
  answer({{1, "a", top - 1, top}, {2, "a", 10, 10}});
  EXPECT_EQ(item("a").uploadDelta, top);
  EXPECT_EQ(item("a").totalSent, top);
  answer({{1, "a", top, top}, {2, "a", 20, 20}});
  EXPECT_EQ(item("a").totalSent, top);
  EXPECT_EQ(item("a").totalReceived, top);
}

TEST_F(HelperBridgeTest, NamesAreCappedInLengthAndItemsInNumber) {
  std::string longName(HelperBridge::kMaximumNameBytes - 1, 'x');
  longName += "\xC3\xA9tail";  // a two-byte character across the limit
  answer({{1, longName, 1, 1}, {2, "bad\xFF", 1, 1}});
  ASSERT_EQ(bridge_->trafficItems().size(), 2u);
  for (const auto& [name, entry] : bridge_->trafficItems()) {
    EXPECT_LE(name.size(), HelperBridge::kMaximumNameBytes);
    EXPECT_EQ(name, entry->name);
  }
  EXPECT_TRUE(bridge_->trafficItems().count(std::string(HelperBridge::kMaximumNameBytes - 1, 'x')));
  EXPECT_TRUE(bridge_->trafficItems().count("bad\xEF\xBF\xBD"));
  // A name the helper read from a process: no override reverses it on screen.
  answer({{3, "evil\u202Etxt.exe", 1, 1}});
  EXPECT_TRUE(bridge_->trafficItems().count("eviltxt.exe"));
  EXPECT_FALSE(bridge_->trafficItems().count("evil\u202Etxt.exe"));

  std::vector<ProcessTrafficInfo> many;
  for (std::size_t i = 0; i < HelperBridge::kMaximumItems + 50; ++i) many.push_back({i, "p" + std::to_string(i), 0, 0});
  answer(many);
  EXPECT_EQ(bridge_->trafficItems().size(), HelperBridge::kMaximumItems);
}

TEST_F(HelperBridgeTest, OnlyTheOwnerOfTheHelpersNameIsHeard) {
  answer({{1, "a", 0, 0}});
  answer({{1, "a", 10, 0}}, ":1.99");
  EXPECT_EQ(item("a").totalSent, 0u) << "another sender's answer";
  EXPECT_EQ(bridge_->answers(), 1u);
  answer({{1, "a", 10, 0}}, "");
  EXPECT_EQ(bridge_->answers(), 1u);

  // The owner is kept, asked again when the helper starts or stops, and at
  // most once a second when another sender answers.
  const int asked = ownerQuestions_;
  answer({{1, "a", 20, 0}}, ":1.99");
  EXPECT_EQ(ownerQuestions_, asked);
  clock_->advance(HelperBridge::kOwnerRefreshSeconds);
  owner_ = ":1.99";  // the helper was replaced without a word
  answer({{1, "a", 20, 0}}, ":1.99");
  EXPECT_EQ(ownerQuestions_, asked + 1);
  EXPECT_EQ(item("a").totalSent, 20u);

  owner_ = std::nullopt;
  bridge_->helperPresenceChanged();
  answer({{1, "a", 30, 0}}, ":1.99");
  EXPECT_EQ(item("a").totalSent, 20u) << "nobody owns the name";
}

TEST_F(HelperBridgeTest, AnUnreadableAnswerChangesNothing) {
  answer({{1, "a", 0, 0}});
  answer({{1, "a", 100, 0}});
  model_->list.reset();
  bridge_->trafficResponseReceived(kOwner);
  EXPECT_EQ(figures(item("a")), (Figures{1, 100, 0, 100, 0, 100, 0, true}));
}

TEST_F(HelperBridgeTest, RequestsGoOutEveryRefreshWhileRatesAreShownElseEveryHalfMinute) {
  const std::string request = Auxilo::HelperNotifications::requestTraffic();
  bridge_->setup();
  bridge_->update(1);
  bridge_->update(1);
  EXPECT_EQ(posted_, (std::vector<std::string>{request, request, request}));

  // Nothing shows rates: a request at most every half minute.
  rates_ = {};
  posted_.clear();
  for (int second = 1; second <= 60; ++second) {
    clock_->advance(1);
    bridge_->update(1);
  }
  EXPECT_EQ(posted_.size(), 2u);
  // Shown again: asked at once, then every refresh.
  rates_ = bridge_->requestRates();
  EXPECT_EQ(posted_.size(), 3u);
  bridge_->update(1);
  EXPECT_EQ(posted_.size(), 4u);

  posted_.clear();
  running_ = false;
  clock_->advance(5);
  bridge_->setup();
  EXPECT_TRUE(posted_.empty()) << "set-up asks only a running helper";
  bridge_->update(1);
  EXPECT_EQ(posted_.size(), 1u) << "the refresh asks whether it runs or not";

  posted_.clear();
  Ostravo::Settings::disableProcesses.set(true);
  bridge_->update(1);
  running_ = true;
  clock_->advance(5);
  bridge_->setup();
  EXPECT_TRUE(posted_.empty());
  EXPECT_TRUE(bridge_->store().data().isEmpty());
}

TEST_F(HelperBridgeTest, ProcessesThatStartedAfterThisProgramCountFromZero) {
  alive_ = {{10, 900}, {20, 1500}};
  answer({});
  // Already running when this program started: a baseline. Started later:
  // all of its traffic, also when its whole transfer fell into one interval.
  answer({{10, "old", 5000, 5000, 900}, {20, "oneshot", 300, 400, 1500}});
  EXPECT_EQ(figures(item("old")), (Figures{10, 5000, 5000, 0, 0, 0, 0, true}));
  EXPECT_EQ(figures(item("oneshot")), (Figures{20, 300, 400, 300, 400, 300, 400, true}));

  // Five of one name, each from its first answer.
  std::vector<ProcessTrafficInfo> five;
  for (std::uint64_t pid = 31; pid <= 35; ++pid) five.push_back({pid, "worker", 1000, 2000, 1600 + pid});
  answer(five);
  for (auto& p : five) p.sent += 500;
  answer(five);
  EXPECT_EQ(item("worker").totalSent, 5 * 1500u);
  EXPECT_EQ(item("worker").totalReceived, 5 * 2000u);

  // A restart: the new process counts in full, and so does a new process
  // that got the pid of an ended one.
  answer({{10, "old", 6000, 5000, 900}});
  answer({{11, "old", 100, 50, 2000}});
  EXPECT_EQ(item("old").totalSent, 1100u);
  alive_[20] = 2100;
  answer({{11, "old", 100, 50, 2000}, {20, "oneshot", 7, 8, 2100}});
  EXPECT_EQ(figures(item("oneshot")), (Figures{20, 7, 8, 7, 8, 307, 408, true}));
}

TEST_F(HelperBridgeTest, AFloodOfAnswersIsFoldedOncePerRequest) {
  answer({{1, "a", 10, 0, 1500}});
  const int reads = model_->reads;
  // Answers nobody asked for are not read.
  for (int i = 0; i < 1000; ++i) bridge_->trafficResponseReceived(kOwner);
  EXPECT_EQ(model_->reads, reads);
  // One request: one fold, of the newest list.
  bridge_->update(1);
  for (std::uint64_t i = 1; i <= 1000; ++i) {
    model_->list = std::vector<ProcessTrafficInfo>{{1, "a", 10 + i, 0, 1500}};
    bridge_->trafficResponseReceived(kOwner);
  }
  EXPECT_EQ(model_->reads, reads + 1);
  EXPECT_EQ(bridge_->answers(), 2u);
  EXPECT_EQ(item("a").totalSent, 11u);
  answer({{1, "a", 1010, 0, 1500}});
  EXPECT_EQ(item("a").totalSent, 1010u);
}

TEST_F(HelperBridgeTest, BaselinesAreBoundedAndGoWithTheirProcess) {
  // A process that has ended loses its baseline; one that still runs keeps
  // it while not listed.
  alive_ = {{10, 1500}, {11, 1600}};
  answer({{10, "a", 10, 10, 1500}, {11, "a", 20, 20, 1600}});
  EXPECT_EQ(bridge_->baselineCount(), 2u);
  alive_.erase(10);
  answer({});
  EXPECT_EQ(bridge_->baselineCount(), 1u);
  answer({{11, "a", 25, 20, 1600}});
  EXPECT_EQ(item("a").totalSent, 35u);

  // At most so many per name and in all, however many pids an answer names.
  std::vector<ProcessTrafficInfo> many;
  for (std::uint64_t pid = 100; pid < 100 + 2 * HelperBridge::kMaximumPidsPerName; ++pid) {
    many.push_back({pid, "flood", 1, 1, 3000 + pid});
    alive_[pid] = 3000 + pid;
  }
  answer(many);
  EXPECT_EQ(item("flood").baselines.size(), HelperBridge::kMaximumPidsPerName);
  many.clear();
  for (std::uint64_t i = 0; i < HelperBridge::kMaximumBaselines + 5000; ++i) {
    std::uint64_t pid = 10'000 + i;
    many.push_back({pid, "n" + std::to_string(i % 100), 1, 1, 5000 + i});
    alive_[pid] = 5000 + i;
  }
  answer(many);
  EXPECT_LE(bridge_->baselineCount(), HelperBridge::kMaximumBaselines);
  // A process whose baseline was dropped while it runs sets a new one when
  // it comes back: nothing counts twice.
  const std::uint64_t before = item("flood").totalSent;
  answer({{100, "flood", 1, 1, 3100}});
  EXPECT_EQ(item("flood").totalSent, before);
}

// The helper's counters are running totals: asking every refresh and asking
// every half minute give the same totals.
TEST(HelperBridgeRhythm, AskingLessOftenGivesTheSameTotals) {
  auto clock = std::make_shared<platform::ManualClock>();
  platform::ScopedClock clockGuard(clock);
  testing_support::TempFolder folder;
  platform::ScopedDefaultsRoot defaultsRoot(folder.path() / "config");
  Ostravo::Settings::resetCache();
  struct Run {
    std::shared_ptr<ScriptedModel> model = std::make_shared<ScriptedModel>();
    int requests = 0;
    std::unique_ptr<HelperBridge> bridge;
    Sondex::SamplingRequest rates;
  };
  // The helper's running totals at second t: a process from before this
  // program, one that starts at 10 s (its last byte at 55 s, it ends at
  // 70 s) and its restart at 70 s.
  auto helperList = [](int t) {
    std::vector<ProcessTrafficInfo> list{{5, "old", 10'000 + 100ull * t, 20'000 + 7ull * t, 900}};
    const std::uint64_t moving = static_cast<std::uint64_t>(std::min(t, 55) - 9);
    if (t >= 10 && t < 70) list.push_back({6, "new", 50 * moving, 3 * moving, 1100});
    if (t >= 70) list.push_back({7, "new", 40ull * (t - 69), 9ull * (t - 69), 1200});
    return list;
  };
  auto make = [&](Run& run, bool shown) {
    HelperBridge::Dependencies deps;
    deps.model = run.model;
    deps.isRunning = [] { return true; };
    deps.busOwner = [] { return std::optional<std::string>(kOwner); };
    deps.post = [&run](const std::string&) { ++run.requests; };
    deps.ownStart = [] { return std::optional<std::uint64_t>(kOwnStart); };
    deps.startOf = [](std::uint64_t) { return std::optional<std::uint64_t>(); };
    deps.observeBus = false;
    run.bridge = std::make_unique<HelperBridge>(std::move(deps));
    if (shown) run.rates = run.bridge->requestRates();
    run.bridge->setup();
    run.model->list = helperList(0);
    run.bridge->trafficResponseReceived(kOwner);
  };
  Run everyRefresh, quiet;
  make(everyRefresh, true);
  make(quiet, false);
  for (int t = 0; t <= 120; ++t) {
    for (Run* run : {&everyRefresh, &quiet}) {
      const int before = run->requests;
      if (t == 120) run->rates = run->bridge->requestRates();  // both ask at the end
      run->bridge->update(1);
      if (run->requests == before) continue;
      run->model->list = helperList(t);
      run->bridge->trafficResponseReceived(kOwner);
    }
    clock->advance(1);
  }
  EXPECT_GT(everyRefresh.requests, 100);
  EXPECT_LT(quiet.requests, 10);
  for (const char* name : {"old", "new"}) {
    SCOPED_TRACE(name);
    const auto& a = *everyRefresh.bridge->trafficItems().at(name);
    const auto& b = *quiet.bridge->trafficItems().at(name);
    EXPECT_EQ(a.totalSent, b.totalSent);
    EXPECT_EQ(a.totalReceived, b.totalReceived);
  }
  EXPECT_EQ(everyRefresh.bridge->trafficItems().at("old")->totalSent, 100u * 120);
  EXPECT_EQ(everyRefresh.bridge->trafficItems().at("new")->totalSent, 50u * 46 + 40u * 51);
  Ostravo::Settings::resetCache();
}

TEST_F(HelperBridgeTest, ThePresenceIsAskedAtMostOncePerIntervalOnTheMonotonicClock) {
  EXPECT_TRUE(bridge_->isHelperRunning());
  running_ = false;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(bridge_->isHelperRunning());
  EXPECT_EQ(presenceQuestions_, 1);
  clock_->setWall(0);  // the system time jumps back: no effect
  clock_->advance(0.5);
  EXPECT_TRUE(bridge_->isHelperRunning());
  clock_->advance(0.5);
  EXPECT_FALSE(bridge_->isHelperRunning());
  EXPECT_EQ(presenceQuestions_, 2);
}
