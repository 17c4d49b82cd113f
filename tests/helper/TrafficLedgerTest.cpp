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
  EXPECT_EQ(ledger.records(),
            (std::vector<ProcessTrafficInfo>{{100, "curl", 100, 1000, 1}, {200, "firefox", 5, 7, 1}}));

  // More bytes on one socket, a new one: only the moved bytes are added.
  ledger.update({{1, 11, 150, 1500}, {2, 12, 10, 20}, {3, 21, 5, 7}}, finder.source());
  EXPECT_EQ(ledger.records()[0], (ProcessTrafficInfo{100, "curl", 160, 1520, 1}));

  // The socket closes: the process keeps what it booked.
  ledger.update({{2, 12, 10, 20}, {3, 21, 5, 7}}, finder.source());
  EXPECT_EQ(ledger.records()[0], (ProcessTrafficInfo{100, "curl", 160, 1520, 1}));
  EXPECT_EQ(ledger.socketCount(), 2u);

  // A counter that went down books nothing, and the next rise counts from
  // the highest booked value.
  ledger.update({{2, 12, 4, 20}, {3, 21, 5, 7}}, finder.source());
  ledger.update({{2, 12, 12, 20}, {3, 21, 5, 7}}, finder.source());
  EXPECT_EQ(ledger.records()[0], (ProcessTrafficInfo{100, "curl", 162, 1520, 1}));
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
  EXPECT_EQ(ledger.records(), (std::vector<ProcessTrafficInfo>{{100, "curl", 9, 9, 1}}));
  // Only the known process is described on a sample, not every live one.
  finder.described = 0;
  ledger.update({{1, 11, 9, 9}}, finder.source());
  EXPECT_EQ(finder.described, 1);

  // A socket whose owner cannot be found (a process whose descriptors cannot
  // be read) is not looked for again while its counters move, only once a
  // new process appears; found then, all its bytes are booked. A socket no
  // process holds (inode 0) is never looked for.
  ledger.update({{1, 11, 9, 9}, {2, 22, 50, 60}, {3, 0, 70, 80}}, finder.source());
  EXPECT_EQ(finder.calls, 2);
  EXPECT_EQ(finder.lastWanted, (std::unordered_set<std::uint64_t>{22}));
  EXPECT_EQ(ledger.unmappedCount(), 2u);
  for (std::uint64_t sent = 50; sent < 60; ++sent) ledger.update({{1, 11, 9, 9}, {2, 22, sent, 60}}, finder.source());
  EXPECT_EQ(finder.calls, 2);
  finder.owners[22] = 400;
  finder.processes.push_back({400, 1, "ssh"});
  ledger.update({{1, 11, 9, 9}, {2, 22, 61, 60}}, finder.source());
  EXPECT_EQ(finder.calls, 3);
  EXPECT_EQ(ledger.records().back(), (ProcessTrafficInfo{400, "ssh", 61, 60, 1}));
  EXPECT_EQ(ledger.unmappedCount(), 0u);
}

TEST(TrafficLedger, ASocketThatOutlivesItsProcessBooksOntoItUntilItIsGone) {
  TrafficLedger ledger;
  Finder finder{{{11, 100}, {21, 200}}};
  ledger.update({{1, 11, 100, 10}, {2, 21, 5, 5}}, finder.source());
  // Process 100 is killed: its socket, no longer held (inode 0), still
  // sends what was queued; process 200 closes its socket, which finishes
  // while the process runs on.
  finder.processes = {{200, 1, "firefox"}};
  ledger.update({{1, 0, 250, 10}, {2, 0, 9, 6}}, finder.source());
  EXPECT_EQ(ledger.records(), (std::vector<ProcessTrafficInfo>{{100, "curl", 250, 10, 1}, {200, "firefox", 9, 6, 1}}));
  ledger.update({{1, 0, 300, 11}}, finder.source());
  EXPECT_EQ(ledger.records().front(), (ProcessTrafficInfo{100, "curl", 300, 11, 1}));
  EXPECT_EQ(finder.calls, 1);
  // Its last socket gone, the ended process waits one update for the
  // socket's final counters, then leaves; the live one stays.
  ledger.update({}, finder.source());
  EXPECT_EQ(ledger.records().front(), (ProcessTrafficInfo{100, "curl", 300, 11, 1}));
  ledger.update({}, finder.source());
  EXPECT_EQ(ledger.records(), (std::vector<ProcessTrafficInfo>{{200, "firefox", 9, 6, 1}}));
}

TEST(TrafficLedger, TheFinalCountersOfAClosedSocketBookItsLastBytesOntoTheProcessThatHeldIt) {
  TrafficLedger ledger;
  Finder finder{{{11, 100}, {21, 200}, {31, 300}}};
  // cookie, inode, sent, received
  ledger.update({{1, 11, 100, 10}, {2, 21, 5, 5}, {3, 31, 7, 7}}, finder.source());
  EXPECT_TRUE(ledger.knows(1) && ledger.knows(2) && ledger.knows(3));
  EXPECT_FALSE(ledger.knows(9));

  // Socket 1 sends its last bytes and closes before the next sample, while
  // its process runs on; process 200 is killed and its socket finishes
  // after it. Both final counters come with the sample that no longer has
  // the sockets. A closed socket the ledger never saw (opened and closed
  // between samples, or another user's) books nothing; an announcement
  // given twice books once.
  finder.processes = {{100, 1, "curl"}, {300, 1, "firefox"}};
  ledger.update({{3, 31, 7, 7}}, {{1, 0, 250, 40}, {2, 0, 90, 6}, {9, 0, 5000, 5000}, {1, 0, 250, 40}},
                finder.source());
  EXPECT_EQ(ledger.records(), (std::vector<ProcessTrafficInfo>{
                                  {100, "curl", 250, 40, 1}, {200, "firefox", 90, 6, 1}, {300, "firefox", 7, 7, 1}}));
  EXPECT_FALSE(ledger.knows(1) || ledger.knows(2) || ledger.knows(9));
  EXPECT_EQ(finder.calls, 1) << "a closed socket's owner is not looked for";
  // The ended process is listed with its last bytes once, then leaves; a
  // late repetition of an announcement books nothing.
  ledger.update({{3, 31, 7, 7}}, {{1, 0, 900, 90}}, finder.source());
  EXPECT_EQ(ledger.records(), (std::vector<ProcessTrafficInfo>{{100, "curl", 250, 40, 1}, {300, "firefox", 7, 7, 1}}));

  // Socket 3 has gone from a sample before its end was announced: it is
  // known for one more update, and its final counters book then (a counter
  // below the booked value books nothing).
  ledger.update({}, finder.source());
  EXPECT_TRUE(ledger.knows(3));
  ledger.update({}, {{3, 0, 20, 5}}, finder.source());
  EXPECT_EQ(ledger.records().back(), (ProcessTrafficInfo{300, "firefox", 20, 7, 1}));
  EXPECT_FALSE(ledger.knows(3));
  // Two updates after its last sample, a socket is forgotten.
  ledger.update({{4, 11, 1, 1}}, finder.source());
  ledger.update({}, finder.source());
  ledger.update({}, finder.source());
  EXPECT_FALSE(ledger.knows(4));
  ledger.update({}, {{4, 0, 50, 50}}, finder.source());
  EXPECT_EQ(ledger.records().front(), (ProcessTrafficInfo{100, "curl", 251, 41, 1}));
}

TEST(TrafficLedger, ProcessesAreKeptApartByPidAndStartTime) {
  TrafficLedger ledger;
  Finder finder{{{21, 200}, {31, 300}}};
  ledger.update({{1, 21, 10, 10}, {2, 31, 20, 20}}, finder.source());
  // Two processes of one name keep their own totals.
  EXPECT_EQ(ledger.records(),
            (std::vector<ProcessTrafficInfo>{{200, "firefox", 10, 10, 1}, {300, "firefox", 20, 20, 1}}));

  // Process 300 ends and its pid comes back as a new process: it starts from
  // zero, with only the traffic of its own sockets.
  finder.processes = {{200, 1, "firefox"}, {300, 99, "firefox"}};
  finder.owners[41] = 300;
  ledger.update({{1, 21, 10, 10}, {4, 41, 1, 2}}, finder.source());
  EXPECT_EQ(ledger.records(),
            (std::vector<ProcessTrafficInfo>{{200, "firefox", 10, 10, 1}, {300, "firefox", 1, 2, 99}}));

  // An ended process leaves; a socket it held that lives on (inherited) is
  // booked onto its new holder from then on.
  finder.owners[21] = 100;
  finder.processes = {{100, 1, "curl"}};
  ledger.update({{1, 21, 15, 10}}, finder.source());
  EXPECT_EQ(ledger.records().front(), (ProcessTrafficInfo{100, "curl", 5, 0, 1}));
  // (After one more update: the ended process's socket may still announce its end.)
  ledger.update({{1, 21, 15, 10}}, finder.source());
  EXPECT_EQ(ledger.records(), (std::vector<ProcessTrafficInfo>{{100, "curl", 5, 0, 1}}));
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
