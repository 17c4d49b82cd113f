#include "Ostravo_Pro/Core/HelperBridge.h"

#include <algorithm>
#include <string_view>

#include "Auxilo/Agent/SentrelAgent.h"
#include "Auxilo/Shared/HelperDataModel.h"
#include "Auxilo/Shared/HelperNotifications.h"
#include "Hostara/Notifications/DistributedNotifications.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "platform/core/Clock.h"
#include "platform/core/Saturating.h"
#include "platform/core/Utf8.h"

namespace Ostravo {
namespace {

constexpr const char* kCategory = "Ostravo/helper";
constexpr std::int64_t kHistorySize = 45;

using Auxilo::HelperNotifications;

// The name as an item's key: valid UTF-8 to show (no control characters,
// nothing that reorders it), cut on a character boundary.
std::string itemName(const std::string& raw) {
  std::string name = platform::toDisplayableText(raw);
  if (name.size() > HelperBridge::kMaximumNameBytes) {
    name.resize(HelperBridge::kMaximumNameBytes);
    name.resize(name.size() - platform::incompleteUtf8Tail(name));
  }
  return name;
}

std::uint64_t rise(std::uint64_t now, std::uint64_t before) { return now >= before ? now - before : 0; }

}  // namespace

HelperBridge::HelperBridge() : HelperBridge(Dependencies{}) {}

HelperBridge::HelperBridge(Dependencies dependencies) : deps_(std::move(dependencies)) {
  store_.setHistorySize(kHistorySize);
  if (!deps_.isRunning) deps_.isRunning = [] { return Auxilo::SentrelAgent::isRunning(); };
  if (!deps_.busOwner) deps_.busOwner = [] { return Auxilo::SentrelAgent::busOwner(); };
  if (!deps_.post) deps_.post = [](const std::string& name) { Hostara::DistributedNotifications::post(name); };
  if (!deps_.observeBus) return;
  Hostara::DistributedNotifications::addObserver(
      this, [this](const Hostara::DistributedNotifications::Notification& n) { trafficResponseReceived(n.sender); },
      HelperNotifications::responseTraffic());
  for (const std::string* name : {&HelperNotifications::helperStarted(), &HelperNotifications::helperStopped()}) {
    Hostara::DistributedNotifications::addObserver(
        this, [this](const Hostara::DistributedNotifications::Notification&) { helperPresenceChanged(); }, *name);
  }
}

HelperBridge::~HelperBridge() {
  if (deps_.observeBus) Hostara::DistributedNotifications::removeObserver(this, std::nullopt);
}

Auxilo::IHelperDataModel& HelperBridge::model() {
  // Made when first needed, so that a bridge that never hears an answer
  // never opens the shared store.
  if (!deps_.model) deps_.model = std::make_shared<Auxilo::HelperDataModel>();
  return *deps_.model;
}

void HelperBridge::setup() {
  if (isHelperRunning() && !Settings::disableProcesses()) deps_.post(HelperNotifications::requestTraffic());
}

void HelperBridge::update(double) {
  if (!Settings::disableProcesses()) deps_.post(HelperNotifications::requestTraffic());
}

bool HelperBridge::isHelperRunning() {
  const double now = platform::clock().monotonic();
  if (!lastPresenceCheck_ || now - *lastPresenceCheck_ >= Settings::interval()) {
    isRunning_ = deps_.isRunning();
    lastPresenceCheck_ = platform::clock().monotonic();
  }
  return isRunning_;
}

void HelperBridge::helperPresenceChanged() {
  owner_.reset();
  lastOwnerRefresh_.reset();
}

bool HelperBridge::fromOwner(const std::string& sender) {
  if (sender.empty()) return false;
  const double now = platform::clock().monotonic();
  auto ask = [&] {
    owner_ = deps_.busOwner();
    lastOwnerRefresh_ = now;
  };
  if (!owner_) ask();
  if (*owner_ == sender) return true;
  // The helper may have been replaced without this program hearing of it.
  if (!lastOwnerRefresh_ || now - *lastOwnerRefresh_ >= kOwnerRefreshSeconds) {
    ask();
    if (*owner_ == sender) return true;
  }
  if (otherSender_.admit())
    platform::logWarning(kCategory, "An answer from {}, which does not own the helper's name, is ignored",
                         platform::loggable(sender));
  return false;
}

void HelperBridge::trafficResponseReceived(const std::string& sender) {
  if (!fromOwner(sender)) return;
  auto list = model().traffic();
  if (!list) return;
  fold(*list);
}

void HelperBridge::fold(const std::vector<Auxilo::ProcessTrafficInfo>& list) {
  const std::uint64_t answer = ++answers_;
  for (auto& [name, item] : items_) {
    item->uploadDelta = 0;
    item->downloadDelta = 0;
    item->isActive = false;
  }
  // The process of each item that moved the most in this answer.
  struct Leader {
    std::uint64_t pid = 0;
    std::uint64_t moved = 0;
    bool followedListed = false;
    bool any = false;
  };
  std::map<NetworkTrafficItem*, Leader> leaders;
  for (const auto& element : list) {
    if (element.name.empty()) continue;
    std::string name = itemName(element.name);
    if (name.empty()) continue;
    auto found = items_.find(name);
    if (found == items_.end()) {
      if (items_.size() >= kMaximumItems) {
        if (tooManyItems_.admit())
          platform::logWarning(kCategory, "The helper names more than {} processes; further names are ignored",
                               kMaximumItems);
        continue;
      }
      auto item = std::make_shared<NetworkTrafficItem>();
      item->name = name;
      item->pid = element.pid;
      item->sent = element.sent;
      item->received = element.received;
      found = items_.emplace(std::move(name), std::move(item)).first;
    }
    NetworkTrafficItem& item = *found->second;
    item.isActive = true;
    std::uint64_t up = 0, down = 0;
    auto baseline = item.baselines.find(element.pid);
    if (baseline != item.baselines.end()) {
      up = rise(element.sent, baseline->second.sent);
      down = rise(element.received, baseline->second.received);
    }
    item.baselines[element.pid] = {element.sent, element.received, answer};
    item.uploadDelta = platform::saturatingAdd(item.uploadDelta, up);
    item.downloadDelta = platform::saturatingAdd(item.downloadDelta, down);
    item.totalSent = platform::saturatingAdd(item.totalSent, up);
    item.totalReceived = platform::saturatingAdd(item.totalReceived, down);

    Leader& leader = leaders[&item];
    const std::uint64_t moved = platform::saturatingAdd(up, down);
    if (element.pid == item.pid) leader.followedListed = true;
    if (!leader.any || moved > leader.moved) {
      leader.pid = element.pid;
      leader.moved = moved;
      leader.any = true;
    }
  }
  for (auto& [item, leader] : leaders) {
    // When nothing moved, the item keeps the process it follows if listed.
    if (leader.moved > 0 || !leader.followedListed) item->pid = leader.pid;
    std::erase_if(item->baselines,
                  [&](const auto& entry) { return answer - entry.second.lastAnswer >= kBaselineAnswers; });
    auto base = item->baselines.find(item->pid);
    if (base != item->baselines.end()) {
      item->sent = base->second.sent;
      item->received = base->second.received;
    }
  }
}

}  // namespace Ostravo
