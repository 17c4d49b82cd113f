/*
 * Folds the helper's running totals per process into items per name. A request from setup, update
 * or ratesShown raises awaitingAnswer_; the notification then reaches trafficResponseReceived,
 * which checks that flag and the sender, reads the list from the model and hands it to fold. There
 * each element is diffed against the baseline of its pid, the item picks the process it follows,
 * and forgetBaselines trims what was not listed. Switching processes off stops new requests, not
 * an answer already asked for.
 */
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
#include "platform/kernel/proc/ProcessTable.h"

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
    // The cut may split a character: 254 ASCII bytes and a two-byte character make 256 bytes, the
    // cut to 255 leaves a lone lead byte, and the next line removes it, giving 254.
    name.resize(HelperBridge::kMaximumNameBytes);
    name.resize(name.size() - platform::incompleteUtf8Tail(name));
  }
  return name;
}

// Unsigned subtraction would wrap: from 500 down to 100 would read as almost 2^64 bytes instead of
// 0.
std::uint64_t rise(std::uint64_t now, std::uint64_t before) { return now >= before ? now - before : 0; }

}  // namespace

HelperBridge::HelperBridge() : HelperBridge(Dependencies{}) {}

HelperBridge::HelperBridge(Dependencies dependencies) : deps_(std::move(dependencies)) {
  store_.setHistorySize(kHistorySize);
  if (!deps_.isRunning) deps_.isRunning = [] { return Auxilo::SentrelAgent::isRunning(); };
  if (!deps_.busOwner) deps_.busOwner = [] { return Auxilo::SentrelAgent::busOwner(); };
  if (!deps_.post) deps_.post = [](const std::string& name) { Hostara::DistributedNotifications::post(name); };
  if (!deps_.ownStart) {
    deps_.ownStart = []() -> std::optional<std::uint64_t> {
      auto self = platform::kernel::ProcessTableReader().readSelf();
      if (!self) return std::nullopt;
      return self->startTicks;
    };
  }
  if (!deps_.startOf) {
    deps_.startOf = [](std::uint64_t pid) -> std::optional<std::uint64_t> {
      // Checked before the cast, which would narrow 4294967297 to pid 1 and ask about another
      // process.
      if (pid == 0 || pid > static_cast<std::uint64_t>(INT32_MAX)) return std::nullopt;
      auto stat = platform::kernel::ProcessTableReader().read(static_cast<std::int32_t>(pid));
      // A zombie counts as ended, so forgetBaselines can drop its baseline before its parent reaps
      // it.
      if (!stat || stat->isZombie()) return std::nullopt;
      return stat->startTicks;
    };
  }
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
  // The registered callbacks hold a raw this, so they must be gone before the members are.
  if (deps_.observeBus) Hostara::DistributedNotifications::removeObserver(this, std::nullopt);
}

Auxilo::IHelperDataModel& HelperBridge::model() {
  // Made when first needed, so that a bridge that never hears an answer
  // never opens the shared store.
  if (!deps_.model) deps_.model = std::make_shared<Auxilo::HelperDataModel>();
  return *deps_.model;
}

void HelperBridge::setup() {
  // When this program started: asked now, before any answer.
  if (!ownStart_) ownStart_ = deps_.ownStart();
  if (isHelperRunning() && !Settings::disableProcesses()) postRequest();
}

void HelperBridge::update(double) {
  if (Settings::disableProcesses()) return;
  const double now = platform::clock().monotonic();
  // With no rates held and the last request at 100 s, 129 s stays quiet and 130 s asks. A reading
  // below the last one asks at once rather than waiting for the clock to catch up.
  if (rateRequests_.held() > 0 || !lastRequest_ || now - *lastRequest_ >= kQuietRequestSeconds || now < *lastRequest_) {
    postRequest();
  }
}

void HelperBridge::postRequest() {
  if (!ownStart_) ownStart_ = deps_.ownStart();
  lastRequest_ = platform::clock().monotonic();
  // Raised before the post, so that an answer arriving while the post still runs would be
  // accepted.
  awaitingAnswer_ = true;
  deps_.post(HelperNotifications::requestTraffic());
}

void HelperBridge::ratesShown() {
  quietGap_ = true;
  if (!Settings::disableProcesses()) postRequest();
}

bool HelperBridge::isHelperRunning() {
  const double now = platform::clock().monotonic();
  if (!lastPresenceCheck_ || now - *lastPresenceCheck_ >= Settings::interval()) {
    isRunning_ = deps_.isRunning();
    // Read again after the walk, so the interval counts from its end and a slow walk does not use
    // it up.
    lastPresenceCheck_ = platform::clock().monotonic();
  }
  return isRunning_;
}

void HelperBridge::helperPresenceChanged() {
  // Empties the outer optional, which means not asked yet; an empty inner one means the bus was
  // asked and nobody owns the name.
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
  // One answer per request: further answers (a flood, or the answers to
  // other programs' requests) are not read.
  if (!awaitingAnswer_ || !fromOwner(sender)) return;
  // Lowered before the read: a list that cannot be had still uses up the request, and the next try
  // needs a new one.
  awaitingAnswer_ = false;
  auto list = model().traffic();
  if (!list) return;
  fold(*list);
}

std::size_t HelperBridge::baselineCount() const {
  std::size_t count = 0;
  for (const auto& [name, item] : items_) count += item->baselines.size();
  return count;
}

bool HelperBridge::countsInFull(const Auxilo::ProcessTrafficInfo& element) {
  if (!ownStart_) ownStart_ = deps_.ownStart();
  // With this program started at 1000 and the horizon at 0, a process started at 1500 counts in
  // full. Once a baseline started at 2000 was dropped, the same process only sets a baseline,
  // since it may have been counted before. An unknown start on either side also means baseline
  // only.
  return element.started && *ownStart_ && *element.started > **ownStart_ && *element.started > forgottenHorizon_;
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
      // The limit applies to new names only; items already made go on counting when the map is
      // full.
      if (items_.size() >= kMaximumItems) {
        if (tooManyItems_.admit())
          platform::logWarning(kCategory, "The helper names more than {} processes; further names are ignored",
                               kMaximumItems);
        continue;
      }
      auto item = std::make_shared<NetworkTrafficItem>();
      item->name = name;
      // Following the first listed process from the start keeps it followed when nothing in this
      // answer moved.
      item->pid = element.pid;
      item->sent = element.sent;
      item->received = element.received;
      found = items_.emplace(std::move(name), std::move(item)).first;
    }
    NetworkTrafficItem& item = *found->second;
    item.isActive = true;
    std::uint64_t up = 0, down = 0;
    auto baseline = item.baselines.find(element.pid);
    // The pid of another process (another start time) is another process.
    if (baseline != item.baselines.end() && element.started && baseline->second.started &&
        *element.started != *baseline->second.started) {
      item.baselines.erase(baseline);
      baseline = item.baselines.end();
    }
    if (baseline != item.baselines.end()) {
      up = rise(element.sent, baseline->second.sent);
      down = rise(element.received, baseline->second.received);
    } else if (countsInFull(element)) {
      up = element.sent;
      down = element.received;
    }
    // Stored before the next element is read, so a pid listed twice in one answer is diffed
    // against its first entry: 500 and 500 again adds nothing.
    item.baselines[element.pid] = {element.sent, element.received, answer, element.started};
    item.uploadDelta = platform::saturatingAdd(item.uploadDelta, up);
    item.downloadDelta = platform::saturatingAdd(item.downloadDelta, down);
    item.totalSent = platform::saturatingAdd(item.totalSent, up);
    item.totalReceived = platform::saturatingAdd(item.totalReceived, down);

    Leader& leader = leaders[&item];
    const std::uint64_t moved = platform::saturatingAdd(up, down);
    if (element.pid == item.pid) leader.followedListed = true;
    // Strictly greater, so the first listed wins a tie; the any flag lets a process that moved 0
    // bytes lead.
    if (!leader.any || moved > leader.moved) {
      leader.pid = element.pid;
      leader.moved = moved;
      leader.any = true;
    }
  }
  // If an item follows pid 10, which moved 0 bytes while pid 20 moved 300, it switches to 20. If
  // neither moves in the next answer, it stays with 20.
  for (auto& [item, leader] : leaders) {
    // When nothing moved, the item keeps the process it follows if listed.
    if (leader.moved > 0 || !leader.followedListed) item->pid = leader.pid;
    auto base = item->baselines.find(item->pid);
    if (base != item->baselines.end()) {
      item->sent = base->second.sent;
      item->received = base->second.received;
    }
  }
  forgetBaselines(answer);
  if (quietGap_) {
    quietGap_ = false;
    for (auto& [name, item] : items_) {
      item->uploadDelta = 0;
      item->downloadDelta = 0;
    }
  }
}

// Trims in three steps: ended or long-unlisted processes, then the limit per name, then the limit
// over all names. Baselines of the current answer carry the highest number, so the sorts put them
// last and they go only when older ones do not suffice.
void HelperBridge::forgetBaselines(std::uint64_t answer) {
  struct Kept {
    std::uint64_t lastAnswer;
    NetworkTrafficItem* item;
    std::uint64_t pid;
  };
  std::vector<Kept> all;
  auto drop = [&](NetworkTrafficItem& item, std::uint64_t pid) {
    auto found = item.baselines.find(pid);
    if (found == item.baselines.end()) return;
    // Only drops made for a limit raise the horizon, because such a process may still run and come
    // back with totals already counted.
    if (found->second.started) forgottenHorizon_ = std::max(forgottenHorizon_, *found->second.started);
    item.baselines.erase(found);
  };
  for (auto& [name, item] : items_) {
    // Unlisted processes: gone ones (start known) and long-unlisted ones
    // (start unknown) go.
    std::erase_if(item->baselines, [&](const auto& entry) {
      const auto& [pid, baseline] = entry;
      if (baseline.lastAnswer == answer) return false;
      // With an unknown start, a process last listed in answer 5 is kept through answer 604 and
      // goes in 605.
      if (!baseline.started) return answer - baseline.lastAnswer >= kBaselineAnswers;
      // No live process gives an empty optional and a reused pid another start; both differ from
      // the stored start, so the baseline goes.
      return deps_.startOf(pid) != baseline.started;
    });
    if (item->baselines.size() > kMaximumPidsPerName) {
      std::vector<Kept> own;
      for (const auto& [pid, baseline] : item->baselines) own.push_back({baseline.lastAnswer, item.get(), pid});
      std::sort(own.begin(), own.end(), [](const Kept& a, const Kept& b) { return a.lastAnswer < b.lastAnswer; });
      // The bound comes from the copied list, which does not shrink as drop erases: 259 baselines
      // lose the 3 longest unlisted.
      for (std::size_t i = 0; i < own.size() - kMaximumPidsPerName; ++i) drop(*item, own[i].pid);
    }
    // Gathered after the cut per name, so the total below counts only baselines still held.
    for (const auto& [pid, baseline] : item->baselines) all.push_back({baseline.lastAnswer, item.get(), pid});
  }
  if (all.size() > kMaximumBaselines) {
    std::sort(all.begin(), all.end(), [](const Kept& a, const Kept& b) { return a.lastAnswer < b.lastAnswer; });
    for (std::size_t i = 0; i < all.size() - kMaximumBaselines; ++i) drop(*all[i].item, all[i].pid);
  }
}

}  // namespace Ostravo
