#pragma once
// Measures the per-process TCP traffic of the user's own processes on the
// live system, without privileges: the socket diagnostics give every TCP
// socket's byte counters (tcp_info), the links of /proc/<pid>/fd tell which
// process holds which socket, and a TrafficLedger keeps the running totals.
//
// Only sockets of the user running the helper are counted, and only the
// user's own processes are searched. Listening, time-wait and half-open
// sockets carry no traffic and are left out. UDP has no per-socket byte
// counters in the kernel, so UDP traffic is not counted; neither is traffic
// of a socket that opened and closed between two samples. A process whose
// descriptors cannot be read (a non-dumpable one: set-user-id programs, and
// programs that ask the kernel not to be inspected) cannot be told to hold
// its sockets: their bytes stay unbooked.
//
// Reading the kernel's socket tables in full costs a walk of every bucket of
// its table of established sockets, however few sockets there are. So a
// sample reads them in full only when something may be new: at the first
// sample, when the counts of TCP connections opened (/proc/net/snmp) moved
// since the last full reading (they move with every new connection of any
// user, either family), when one of the sockets last seen has gone (its
// lookup fails, or it has no counters any more), and at the latest after
// fullReadInterval seconds. Otherwise the sockets last seen are looked up
// one by one, which costs in proportion to their number; and when no TCP
// segment came or went since the last sample (the same counters), not even
// that: their counters cannot have moved. A connection that opens after a
// full reading is thus found at the next sample and counted from its first
// byte.
//
// A socket's last bytes, those after its last sample, come from the kernel's
// announcements of destroyed sockets (TcpCloseListener), read at each sample
// without waiting: the final counters of a socket the ledger knows are booked
// onto the process that held it, also when it has ended. A known socket that
// was destroyed makes the sample read in full, as one that has gone does.
// An announcement names no owner, so a connection that opened and closed
// between two samples stays uncounted; announcements the kernel dropped
// because the listener's buffer was full are lost, and counted.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Auxilo/Shared/Records.h"
#include "helper/Core/TrafficLedger.h"
#include "platform/kernel/proc/ProcessTable.h"
#include "platform/kernel/sock/SocketTable.h"

namespace Helper {

class TrafficMeter {
 public:
  // Seconds since some fixed moment (a monotonic clock).
  using Clock = std::function<double()>;

  // root: "/" for the live system (the socket counters exist only there).
  // clock: the steady clock when not given.
  explicit TrafficMeter(std::string root = "/", double fullReadInterval = 60, Clock clock = {});

  // Takes one sample and gives the totals of every process that has moved
  // TCP bytes (or holds a socket that did), by pid.
  std::vector<Auxilo::ProcessTrafficInfo> sample();

  // What the last sample read, for benchmarks and logs.
  struct Statistics {
    std::size_t sockets = 0;
    std::size_t processes = 0;          // live processes, when they were listed
    std::size_t processesSearched = 0;  // fd folders read
    std::size_t unmappedSockets = 0;    // sockets with bytes and no owner found
    bool fullRead = false;              // the socket tables were read in full
    bool lookedUp = false;              // the known sockets were looked up
    std::size_t closedSockets = 0;      // known sockets whose final counters came
    // Samples that found announcements of destroyed sockets dropped (the
    // listener's buffer was full), since the meter began.
    std::uint64_t closeLosses = 0;
  };
  const Statistics& lastStatistics() const { return statistics_; }

 private:
  std::vector<SocketSample> readSockets();

  std::string root_;
  std::uint32_t user_;
  // Kept from one sample to the next: the netlink socket and its buffers,
  // the handle on /proc.
  platform::kernel::SocketTableReader socketTable_;
  platform::kernel::ProcessTableReader processTable_;
  platform::kernel::TcpCloseListener closeListener_;
  TrafficLedger ledger_;
  // The final counters of known sockets destroyed since the last sample.
  std::vector<SocketSample> closed_;
  std::uint64_t closeLosses_ = 0;
  Statistics statistics_;
  double fullReadInterval_;
  Clock clock_;
  // The user's sockets of the last sample, and the counts of connections
  // opened and the time at the last full reading.
  std::vector<platform::kernel::SocketEntry> known_;
  std::optional<platform::kernel::SocketTableReader::TcpCounters> fullReadCounters_;
  std::optional<double> lastFullRead_;
  // The TCP counters read at the last sample.
  std::optional<platform::kernel::SocketTableReader::TcpCounters> lastCounters_;
};

}  // namespace Helper
