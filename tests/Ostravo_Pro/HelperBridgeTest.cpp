// The helper bridge with a scripted shared store, bus owner and presence:
// how answers fold into per-name items, whose answers count, when requests
// go out and how often the presence is asked.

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
  std::optional<std::vector<ProcessTrafficInfo>> traffic() const override { return list; }
  std::optional<Auxilo::SingleBatteryDevices> singleBatteryDevices() const override { return std::nullopt; }
  std::optional<Auxilo::DoubleBatteryDevices> doubleBatteryDevices() const override { return std::nullopt; }
};

constexpr const char* kOwner = ":1.7";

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
    deps.observeBus = false;
    bridge_ = std::make_unique<HelperBridge>(std::move(deps));
  }
  ~HelperBridgeTest() override { Ostravo::Settings::resetCache(); }

  // The helper answers with the list.
  void answer(std::vector<ProcessTrafficInfo> list, const std::string& sender = kOwner) {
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
  std::unique_ptr<HelperBridge> bridge_;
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

TEST_F(HelperBridgeTest, RequestsGoOutEveryRefreshUnlessPerProcessTrafficIsOff) {
  const std::string request = Auxilo::HelperNotifications::requestTraffic();
  bridge_->setup();
  bridge_->update(1);
  bridge_->update(1);
  EXPECT_EQ(posted_, (std::vector<std::string>{request, request, request}));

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
