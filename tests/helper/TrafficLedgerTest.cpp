// The helper's bookkeeping: per-socket counters booked onto processes.

#include <gtest/gtest.h>

#include "helper/Core/TrafficLedger.h"

using Auxilo::ProcessTrafficInfo;
using Helper::ProcessSample;
using Helper::SocketSample;
using Helper::TrafficLedger;

namespace {

// Processes and an inode -> pid table; counts the owner searches and the
// processes described.
struct Finder {
  std::unordered_map<std::uint64_t, std::int32_t> owners;
  std::vector<ProcessSample> processes = {{100, 1, "curl"}, {200, 1, "firefox"}, {300, 1, "firefox"}};
  int calls = 0;
  int described = 0;
  std::unordered_set<std::uint64_t> lastWanted;

  Helper::ProcessSource source() {
    Helper::ProcessSource s;
    s.livePids = [this] {
      std::vector<std::int32_t> pids;
      for (auto& p : processes) pids.push_back(p.pid);
      std::sort(pids.begin(), pids.end());
      return pids;
    };
    s.describe = [this](std::int32_t pid) -> std::optional<ProcessSample> {
      ++described;
      for (auto& p : processes) {
        if (p.pid == pid) return p;
      }
      return std::nullopt;
    };
    s.findOwners = [this](const std::unordered_set<std::uint64_t>& wanted, const std::vector<std::int32_t>&,
                          const std::vector<std::int32_t>&) {
      ++calls;
      lastWanted = wanted;
      std::unordered_map<std::uint64_t, std::int32_t> out;
      for (auto inode : wanted) {
        if (auto it = owners.find(inode); it != owners.end()) out.emplace(inode, it->second);
      }
      return out;
    };
    return s;
  }
};

}  // namespace

TEST(TrafficLedger, TotalsGrowBySocketDeltasAndNeverFall) {
  TrafficLedger ledger;
  Finder finder{{{11, 100}, {12, 100}, {21, 200}}};
  // cookie, inode, sent, received
  ledger.update({{1, 11, 100, 1000}, {2, 12, 0, 0}, {3, 21, 5, 7}}, finder.source());
  EXPECT_EQ(ledger.records(), (std::vector<ProcessTrafficInfo>{{100, "curl", 100, 1000}, {200, "firefox", 5, 7}}));

  // More bytes on one socket, a new one: only the moved bytes are added.
  ledger.update({{1, 11, 150, 1500}, {2, 12, 10, 20}, {3, 21, 5, 7}}, finder.source());
  EXPECT_EQ(ledger.records()[0], (ProcessTrafficInfo{100, "curl", 160, 1520}));

  // The socket closes: the process keeps what it booked.
  ledger.update({{2, 12, 10, 20}, {3, 21, 5, 7}}, finder.source());
  EXPECT_EQ(ledger.records()[0], (ProcessTrafficInfo{100, "curl", 160, 1520}));
  EXPECT_EQ(ledger.socketCount(), 2u);

  // A counter that went down books nothing, and the next rise counts from
  // the highest booked value.
  ledger.update({{2, 12, 4, 20}, {3, 21, 5, 7}}, finder.source());
  ledger.update({{2, 12, 12, 20}, {3, 21, 5, 7}}, finder.source());
  EXPECT_EQ(ledger.records()[0], (ProcessTrafficInfo{100, "curl", 162, 1520}));
}

TEST(TrafficLedger, OwnersAreLookedForOnlyForSocketsWithUnbookedBytes) {
  TrafficLedger ledger;
  Finder finder{{{11, 100}}};
  // An idle socket is not looked for.
  ledger.update({{1, 11, 0, 0}}, finder.source());
  EXPECT_EQ(finder.calls, 0);
  EXPECT_TRUE(ledger.records().empty());
  // Once it moves bytes it is, once; then it is known.
  ledger.update({{1, 11, 3, 4}}, finder.source());
  ledger.update({{1, 11, 9, 9}}, finder.source());
  EXPECT_EQ(finder.calls, 1);
  EXPECT_EQ(ledger.records(), (std::vector<ProcessTrafficInfo>{{100, "curl", 9, 9}}));
  // Only the known process is described on a sample, not every live one.
  finder.described = 0;
  ledger.update({{1, 11, 9, 9}}, finder.source());
  EXPECT_EQ(finder.described, 1);

  // A socket whose owner cannot be found is not looked for again until its
  // counters move; found later, all its bytes are booked. A socket no
  // process holds (inode 0) is never looked for.
  ledger.update({{1, 11, 9, 9}, {2, 22, 50, 60}, {3, 0, 70, 80}}, finder.source());
  EXPECT_EQ(finder.calls, 2);
  EXPECT_EQ(finder.lastWanted, (std::unordered_set<std::uint64_t>{22}));
  ledger.update({{1, 11, 9, 9}, {2, 22, 50, 60}, {3, 0, 70, 80}}, finder.source());
  EXPECT_EQ(finder.calls, 2);
  finder.owners[22] = 300;
  ledger.update({{1, 11, 9, 9}, {2, 22, 51, 60}, {3, 0, 70, 80}}, finder.source());
  EXPECT_EQ(finder.calls, 3);
  EXPECT_EQ(ledger.records().back(), (ProcessTrafficInfo{300, "firefox", 51, 60}));
}

TEST(TrafficLedger, ProcessesAreKeptApartByPidAndStartTime) {
  TrafficLedger ledger;
  Finder finder{{{21, 200}, {31, 300}}};
  ledger.update({{1, 21, 10, 10}, {2, 31, 20, 20}}, finder.source());
  // Two processes of one name keep their own totals.
  EXPECT_EQ(ledger.records(), (std::vector<ProcessTrafficInfo>{{200, "firefox", 10, 10}, {300, "firefox", 20, 20}}));

  // Process 300 ends and its pid comes back as a new process: it starts from
  // zero, with only the traffic of its own sockets.
  finder.processes = {{200, 1, "firefox"}, {300, 99, "firefox"}};
  finder.owners[41] = 300;
  ledger.update({{1, 21, 10, 10}, {4, 41, 1, 2}}, finder.source());
  EXPECT_EQ(ledger.records(), (std::vector<ProcessTrafficInfo>{{200, "firefox", 10, 10}, {300, "firefox", 1, 2}}));

  // An ended process leaves; a socket it held that lives on (inherited) is
  // booked onto its new holder from then on.
  finder.owners[21] = 100;
  finder.processes = {{100, 1, "curl"}};
  ledger.update({{1, 21, 15, 10}}, finder.source());
  EXPECT_EQ(ledger.records(), (std::vector<ProcessTrafficInfo>{{100, "curl", 5, 0}}));
  EXPECT_EQ(ledger.processCount(), 1u);
}

TEST(TrafficLedger, TotalsSaturate) {
  TrafficLedger ledger;
  Finder finder{{{11, 100}, {12, 100}}};
  ledger.update({{1, 11, UINT64_MAX - 5, 0}, {2, 12, 10, 0}}, finder.source());
  EXPECT_EQ(ledger.records()[0].sent, UINT64_MAX);
  ledger.update({{1, 11, UINT64_MAX, 0}, {2, 12, 20, 0}}, finder.source());
  EXPECT_EQ(ledger.records()[0].sent, UINT64_MAX);
}
