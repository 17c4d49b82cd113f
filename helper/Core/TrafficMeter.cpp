/*
 * Takes one traffic sample at a time by joining three sources: socket byte counters, announcements
 * of closed sockets, and the process folders under /proc. sample() first lets readSockets() choose
 * the cheapest reading that can still be right, which also fills closed_, and then passes both
 * lists to the ledger. The ledger calls back into /proc only for what it needs to know about
 * processes. The kernel-wide TCP counters, kept from sample to sample, decide how much is read
 * next time.
 */
#include "helper/Core/TrafficMeter.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "platform/core/Utf8.h"
#include "platform/kernel/proc/ProcessSockets.h"

namespace Helper {

using namespace platform::kernel;

namespace {

// States that carry no traffic of their own or no socket a process holds.
constexpr std::uint32_t kCountedStates =
    kAllStates & ~(stateBit(TcpState::listen) | stateBit(TcpState::timeWait) | stateBit(TcpState::synReceived) |
                   stateBit(TcpState::newSynReceived));

// A socket whose bytes are counted: in one of those states, with counters.
bool counted(const SocketEntry& e) {
  // Masking the state keeps the shift below 32, where it is defined. Since both counters are
  // required here, readSockets() may dereference them later without asking again.
  return (kCountedStates & (1u << (e.state & 31))) != 0 && e.bytesSent && e.bytesReceived;
}

}  // namespace

// The readers are built from root_, not from the parameter, which has been moved from by then;
// root_ must stay declared before them.
TrafficMeter::TrafficMeter(std::string root, double fullReadInterval, Clock clock)
    : root_(std::move(root)),
      user_(ProcessSocketReader::currentUser()),
      socketTable_(root_),
      processTable_(root_),
      closeListener_(root_),
      fullReadInterval_(fullReadInterval),
      clock_(clock ? std::move(clock) : [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
      }) {}

std::vector<SocketSample> TrafficMeter::readSockets() {
  const double now = clock_();
  // Read before the sockets, so that what happens while they are read
  // moves the counters past those kept, and the next sample looks again.
  auto counters = socketTable_.tcpCounters();
  // Any difference counts, not only growth, so counters that start over also lead to a full read.
  auto opened = [](const auto& a, const auto& b) {
    return a.activeOpens != b.activeOpens || a.passiveOpens != b.passiveOpens;
  };
  // The tests before each dereference keep it valid, so their order matters. With a full read at
  // 100 s and an interval of 60 s, a sample at 159 s may skip it and one at 160 s may not; a clock
  // that went back also forces one.
  bool full = !lastFullRead_ || !counters || !fullReadCounters_ || opened(*counters, *fullReadCounters_) ||
              now - *lastFullRead_ >= fullReadInterval_ || now < *lastFullRead_;
  // The known sockets destroyed since the last sample, with their final
  // counters; one that was destroyed is gone, so the tables are read in full.
  closed_.clear();
  if (closeListener_.isOpen()) {
    auto drained = closeListener_.drain([this](std::uint64_t cookie) { return ledger_.knows(cookie); },
                                        [this](const SocketEntry& e) {
                                          if (e.bytesSent && e.bytesReceived)
                                            closed_.push_back({e.cookie, 0, *e.bytesSent, *e.bytesReceived});
                                        });
    if (drained.lost) ++closeLosses_;
  }
  // The ledger also knows sockets that an earlier sample already missed. Only a closed socket
  // still in known_ makes that list out of date.
  if (!closed_.empty() && !full) {
    std::unordered_set<std::uint64_t> cookies;
    for (const auto& e : known_) cookies.insert(e.cookie);
    full = std::any_of(closed_.begin(), closed_.end(), [&](const auto& c) { return cookies.count(c.cookie) != 0; });
  }
  bool lookUp = !full && counters != lastCounters_;
  std::vector<SocketEntry> entries;
  if (lookUp) {
    auto found = socketTable_.lookUpTcpBytes(known_);
    // One known socket without usable counters spoils the whole lookup, and the full read below
    // replaces it.
    full = !found || std::any_of(found->begin(), found->end(), [](const auto& e) { return !e || !counted(*e); });
    if (!full) {
      entries.reserve(found->size());
      for (auto& e : *found) entries.push_back(std::move(*e));
    }
  } else if (!full) {
    // No segment came or went since the sockets were last read: their
    // counters are as they were.
    entries = known_;
  }
  if (full) {
    auto dumped = socketTable_.readTcpBytes(kCountedStates);
    entries.clear();
    if (dumped) {
      for (auto& e : *dumped) {
        if (e.uid == user_ && counted(e)) entries.push_back(std::move(e));
      }
      fullReadCounters_ = counters;
      lastFullRead_ = now;
    } else {
      // known_ ends up empty after a failed read, so the next sample must not build on it; the
      // reset forces a full read.
      lastFullRead_.reset();
    }
  }
  lastCounters_ = counters;
  statistics_.fullRead = full;
  statistics_.lookedUp = lookUp && !full;
  statistics_.closedSockets = closed_.size();
  statistics_.closeLosses = closeLosses_;

  std::vector<SocketSample> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back({e.cookie, e.inode, *e.bytesSent, *e.bytesReceived});
  known_ = std::move(entries);
  return out;
}

std::vector<Auxilo::ProcessTrafficInfo> TrafficMeter::sample() {
  statistics_ = {};
  auto sockets = readSockets();
  statistics_.sockets = sockets.size();

  ProcessTableReader& table = processTable_;
  ProcessSocketReader fds(root_);
  ProcessSource source;
  source.livePids = [&] {
    auto pids = table.pids().value_or(std::vector<std::int32_t>{});
    statistics_.processes = pids.size();
    return pids;
  };
  source.describe = [&](std::int32_t pid) -> std::optional<ProcessSample> {
    auto stat = table.read(pid);
    // A zombie has already closed its descriptors, so it counts as ended.
    if (!stat || stat->isZombie()) return std::nullopt;
    return ProcessSample{stat->pid, stat->startTicks, platform::toValidUtf8(stat->name)};
  };
  source.findOwners = [&](const std::unordered_set<std::uint64_t>& wanted, const std::vector<std::int32_t>& likely,
                          const std::vector<std::int32_t>& live) {
    std::unordered_map<std::uint64_t, std::int32_t> found;
    std::unordered_set<std::int32_t> searched;
    auto search = [&](std::int32_t pid) {
      // A pid may be in both lists; the set makes sure its folder is read once.
      if (!searched.insert(pid).second || fds.owner(pid) != user_) return;
      ++statistics_.processesSearched;
      auto inodes = fds.socketInodes(pid);
      if (!inodes) return;
      for (auto inode : *inodes) {
        // emplace keeps the first holder found, so for a socket shared by several processes a
        // likely pid wins over the others.
        if (wanted.count(inode)) found.emplace(inode, pid);
      }
    };
    for (auto pid : likely) {
      search(pid);
      if (found.size() == wanted.size()) return found;
    }
    for (auto pid : live) {
      search(pid);
      if (found.size() == wanted.size()) break;
    }
    return found;
  };
  // The callbacks refer to locals of this method, so they are valid only during this call.
  ledger_.update(sockets, closed_, source);
  statistics_.unmappedSockets = ledger_.unmappedCount();
  return ledger_.records();
}

}  // namespace Helper
