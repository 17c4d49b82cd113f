#pragma once
// The helper's bookkeeping of per-process TCP traffic. Each sample brings
// the user's TCP sockets with their running byte counters (keyed by the
// kernel's socket cookie, which is never reused) and the live processes;
// the ledger books what each socket moved since the last sample onto the
// process that holds it.
//
// - A process's totals only grow: a closed socket keeps what it booked, and
//   a counter that went down (which the kernel does not do) books nothing.
// - A socket is attributed to a process once, when it first has bytes to
//   book (its owner is looked up then, through the ProcessSource); bytes it
//   moved before that are booked in full. A socket whose owner has ended is
//   looked up again while some process still holds it (a child may have
//   inherited it).
// - A socket whose owner cannot be found (held by a process whose
//   descriptors cannot be read, such as a non-dumpable one) keeps its bytes
//   unbooked and is not looked for again until a new process appears.
// - A socket that outlives its process (the kernel keeps a closed
//   connection's counters while it finishes sending) books onto the process
//   that held it: the ended process stays in the ledger, and in records(),
//   until the update after the one in which its last socket was gone.
// - A socket that has gone (the kernel destroyed it) may come once more, as
//   a closed socket with its final counters: what it moved after its last
//   sample is booked onto the process it was attributed to, live or ended.
//   It is known for one update after its last sample, so that its final
//   counters may come a sample late. A closed socket the ledger does not
//   know (opened and closed between two samples, or another user's) books
//   nothing: it cannot be told whose it was.
// - A process is one (pid, start time): a pid reused by a new process starts
//   from zero.
// - Totals saturate at the largest 64-bit value.
// Not thread-safe: one sampler owns it.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Auxilo/Shared/Records.h"

namespace Helper {

struct SocketSample {
  std::uint64_t cookie = 0;
  std::uint64_t inode = 0;  // 0 once the socket is no longer held by any process
  std::uint64_t sent = 0;
  std::uint64_t received = 0;
};

struct ProcessSample {
  std::int32_t pid = 0;
  std::uint64_t startTicks = 0;
  std::string name;
};

// What the ledger asks about processes; each sample asks anew.
struct ProcessSource {
  // The live processes, by ascending pid (a folder listing); asked only when
  // a socket's owner may have to be found.
  std::function<std::vector<std::int32_t>()> livePids;
  // A process's start time and name (one file read); absent when it ended.
  std::function<std::optional<ProcessSample>(std::int32_t pid)> describe;
  // Finds the processes that hold the wanted socket inodes: inode -> pid.
  // likelyPids held sockets before and are searched first, then every live
  // pid; an inode that cannot be found is left out.
  std::function<std::unordered_map<std::uint64_t, std::int32_t>(const std::unordered_set<std::uint64_t>& wanted,
                                                                const std::vector<std::int32_t>& likelyPids,
                                                                const std::vector<std::int32_t>& livePids)>
      findOwners;
};

class TrafficLedger {
 public:
  // Books one sample: the user's TCP sockets with their counters. Only the
  // processes the ledger knows are described on every sample (to tell an
  // ended process and a reused pid); others only when they are found to
  // hold a socket.
  // closed: sockets the kernel destroyed since the last update, with their
  // final counters (their inodes are not used).
  void update(const std::vector<SocketSample>& sockets, const ProcessSource& source);
  void update(const std::vector<SocketSample>& sockets, const std::vector<SocketSample>& closed,
              const ProcessSource& source);

  // Whether a socket's final counters would be booked: it was in the last
  // update, or in the one before and has not been booked as closed since.
  bool knows(std::uint64_t cookie) const { return sockets_.count(cookie) != 0 || gone_.count(cookie) != 0; }

  // One record per known process (one that holds or held an attributed
  // socket and still runs, or has ended but holds a socket still open), by
  // pid, with its start time.
  std::vector<Auxilo::ProcessTrafficInfo> records() const;

  std::size_t socketCount() const { return sockets_.size(); }
  std::size_t processCount() const { return processes_.size(); }
  // Sockets with bytes whose owner could not be found, in the last update.
  std::size_t unmappedCount() const { return unmapped_; }

 private:
  struct Socket {
    std::int32_t owner = 0;  // 0: not attributed
    std::uint64_t bookedSent = 0;
    std::uint64_t bookedReceived = 0;
    // The owner was looked for in vain, when newProcesses_ had this value.
    bool searchFailed = false;
    std::uint64_t failedAt = 0;
  };
  struct Process {
    std::uint64_t startTicks = 0;
    std::string name;
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    bool ended = false;
  };

  // The socket of the last update, or of the one before that has gone since.
  const Socket* find(std::uint64_t cookie) const;

  std::unordered_map<std::uint64_t, Socket> sockets_;  // by cookie
  // Sockets of the update before the last that were not in the last one.
  std::unordered_map<std::uint64_t, Socket> gone_;
  std::map<std::int32_t, Process> processes_;  // by pid
  // The live pids when last listed, and how many listings found a pid that
  // was not in the listing before.
  std::vector<std::int32_t> live_;
  std::uint64_t newProcesses_ = 0;
  std::size_t unmapped_ = 0;
};

}  // namespace Helper
