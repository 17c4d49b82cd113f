#pragma once
// The bridge to the helper program (SentrelAgent), which measures the TCP
// traffic of each of the user's processes. A data provider refreshed with
// the others (third, after network and processor). It asks the helper for
// traffic ("RequestTraffic", unless per-process traffic is switched off) on
// every refresh while something shows per-process rates (a RatesRequest is
// held: the processes page, the overview's top applications), otherwise at
// most every kQuietRequestSeconds. The helper's figures are running totals,
// so fewer answers give the same totals, only coarser deltas.
//
// An answer ("ResponseTraffic") is folded only when a request is waiting
// for one: at most one answer per request, and the fold reads the store as
// it is then (the newest list wins), so a flood of answers costs a check
// each, not a read.
//
// The fold of one answer (a list of pid, name, the process's running byte
// totals and, from our helper, its start time, read from the shared store):
// - Only answers posted by the current owner of the helper's bus name count;
//   the owner is asked of the bus when first needed, again after
//   "HelperStarted" or "HelperStopped", and again (at most once per second)
//   when an answer comes from another sender. Any other answer is ignored.
// - An answer the store cannot give (no list, undecodable) changes nothing.
// - Each process (name, pid and start time) has its own baseline: its bytes
//   since the previous answer that listed it are its totals minus the
//   baseline (0 when they went down). When an answer first lists a process,
//   a process that started after this program counts its totals in full
//   (all of its traffic happened while we ran); one that was already
//   running (or whose start is not given) only sets its baseline, so what
//   it moved before this program started is not counted. An item's deltas
//   are the sum of its processes' deltas, so two processes of one name are
//   never diffed against each other; the running totals add the deltas and
//   saturate.
// - An item's pid follows the answers: the process of that name that moved
//   the most bytes in this answer, else the one it had when still listed,
//   else the first listed. So a restarted program shows traffic again.
//   `sent` and `received` are that process's totals.
// - Names absent from an answer keep their item with zero deltas and
//   isActive false. Items are never removed. Empty names are skipped; names
//   are made valid UTF-8 and cut to kMaximumNameBytes; at most kMaximumItems
//   items are made (further names are ignored, logged once).
// - Baselines are bounded: a process not listed whose start time is known
//   loses its baseline once it no longer runs; one whose start is not known,
//   after kBaselineAnswers answers without it; at most kMaximumPidsPerName
//   per name and kMaximumBaselines in all are kept (the longest unlisted go
//   first). A process whose baseline was dropped that way and comes back
//   sets a new baseline, whenever it started, so nothing counts twice.
// - The first answer after the rates were not shown (a gap of up to
//   kQuietRequestSeconds) adds to the totals but shows no deltas, which
//   would read as one refresh's rate.
//
// isHelperRunning() asks whether the helper runs (a walk over every
// process's program) at most once per refresh interval, measured on the
// monotonic clock.
//
// Main thread only: the container's timer, the bus's notifications and the
// pages all call on it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Baselith/DataProvider/DataProvider.h"
#include "Baselith/DataProvider/DataStore.h"
#include "Sondex/System/ProcessorController.h"
#include "platform/core/Log.h"

namespace Auxilo {
class IHelperDataModel;
struct ProcessTrafficInfo;
}  // namespace Auxilo

namespace Ostravo {

// The traffic of every process of one name, as the helper's answers gave it.
struct NetworkTrafficItem {
  // The followed process's byte totals in the latest answer that listed it.
  std::uint64_t sent = 0;
  std::uint64_t received = 0;
  std::string name;
  // The followed process (see above).
  std::uint64_t pid = 0;
  // Sums of every delta since the item was made (saturating).
  std::uint64_t totalSent = 0;
  std::uint64_t totalReceived = 0;
  // Bytes of all processes of this name between the two latest answers.
  std::uint64_t uploadDelta = 0;
  std::uint64_t downloadDelta = 0;
  // The name was in the latest answer.
  bool isActive = false;

  // The last totals of each process of this name, by pid.
  struct Baseline {
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    std::uint64_t lastAnswer = 0;  // number of the latest answer that listed it
    std::optional<std::uint64_t> started;
  };
  std::map<std::uint64_t, Baseline> baselines;
};

using NetworkTrafficItems = std::map<std::string, std::shared_ptr<NetworkTrafficItem>>;

// The helper bridge as the pages see it: a provider refreshed with the
// others, the per-process traffic items by process name and the helper's
// presence.
class IHelperBridge : public Baselith::IDataProvider {
 public:
  virtual const NetworkTrafficItems& trafficItems() const = 0;
  // Asks for traffic on every refresh for as long as the returned request
  // is held (a view that shows per-process rates holds one while shown).
  virtual Sondex::SamplingRequest requestRates() = 0;
  // Whether the helper runs; asked of the system at most once per interval.
  virtual bool isHelperRunning() = 0;
};

class HelperBridge final : public IHelperBridge {
 public:
  static constexpr std::size_t kMaximumItems = 4096;
  static constexpr std::size_t kMaximumNameBytes = 255;
  static constexpr std::uint64_t kBaselineAnswers = 600;
  static constexpr std::size_t kMaximumPidsPerName = 256;
  static constexpr std::size_t kMaximumBaselines = 16'384;
  // Longest time between two requests while no rates are shown, seconds.
  static constexpr double kQuietRequestSeconds = 30.0;
  // Least time between two bus questions for the owner caused by answers
  // of another sender, seconds.
  static constexpr double kOwnerRefreshSeconds = 1.0;

  // What the bridge asks of the world; every empty one is the program's
  // own (Auxilo::HelperDataModel, Auxilo::SentrelAgent, the session bus).
  struct Dependencies {
    std::shared_ptr<Auxilo::IHelperDataModel> model;
    std::function<bool()> isRunning;
    std::function<std::optional<std::string>()> busOwner;
    std::function<void(const std::string& name)> post;
    // When this program started, and when the live process of a pid
    // started (absent: none runs), in clock ticks after boot.
    std::function<std::optional<std::uint64_t>()> ownStart;
    std::function<std::optional<std::uint64_t>(std::uint64_t pid)> startOf;
    // Registers for "ResponseTraffic", "HelperStarted" and "HelperStopped"
    // on the session bus for the bridge's life.
    bool observeBus = true;
  };

  HelperBridge();
  explicit HelperBridge(Dependencies dependencies);
  ~HelperBridge() override;
  HelperBridge(const HelperBridge&) = delete;
  HelperBridge& operator=(const HelperBridge&) = delete;

  // IDataProvider
  Baselith::IDataStore& store() const override { return store_; }
  // Asks for traffic when the helper runs and per-process traffic is on.
  void setup() override;
  // Asks for traffic unless per-process traffic is switched off, in the
  // rhythm above.
  void update(double elapsed) override;

  // IHelperBridge
  const NetworkTrafficItems& trafficItems() const override { return items_; }
  Sondex::SamplingRequest requestRates() override { return rateRequests_.make(); }
  bool isHelperRunning() override;

  // "ResponseTraffic" from the sender (its unique bus name): folds the
  // store's list when the sender owns the helper's bus name.
  void trafficResponseReceived(const std::string& sender);
  // "HelperStarted" / "HelperStopped": the bus owner is asked again when
  // next needed.
  void helperPresenceChanged();
  // Folds one list (already taken as the helper's answer).
  void fold(const std::vector<Auxilo::ProcessTrafficInfo>& list);

  // Answers folded so far.
  std::uint64_t answers() const { return answers_; }
  // Baselines kept, of every item.
  std::size_t baselineCount() const;

 private:
  bool fromOwner(const std::string& sender);
  Auxilo::IHelperDataModel& model();
  void postRequest();
  void ratesShown();
  bool countsInFull(const Auxilo::ProcessTrafficInfo& element);
  void forgetBaselines(std::uint64_t answer);

  Dependencies deps_;
  mutable Baselith::DataStore store_;
  NetworkTrafficItems items_;
  bool isRunning_ = false;
  std::optional<double> lastPresenceCheck_;
  // The owner of the helper's bus name; absent until asked.
  std::optional<std::optional<std::string>> owner_;
  std::optional<double> lastOwnerRefresh_;
  std::uint64_t answers_ = 0;
  // A request went out and no answer has been folded since.
  bool awaitingAnswer_ = false;
  std::optional<double> lastRequest_;
  // The next fold shows no deltas (the rates were not shown before it).
  bool quietGap_ = false;
  std::optional<std::optional<std::uint64_t>> ownStart_;
  // The latest start time of a process whose baseline was dropped while it
  // may still run: a process started later cannot have had one.
  std::uint64_t forgottenHorizon_ = 0;
  platform::LogLimit tooManyItems_{1};
  platform::LogLimit otherSender_{3};
  // Declared last, so that it goes first (its callbacks use the above).
  Sondex::SamplingRequests rateRequests_{[this] { ratesShown(); }, [] {}};
};

}  // namespace Ostravo
