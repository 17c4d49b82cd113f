#include "helper/Core/TrafficLedger.h"

#include <algorithm>
#include <limits>

namespace Helper {

namespace {

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

// What a counter moved since it was booked; nothing when it went down.
std::uint64_t moved(std::uint64_t now, std::uint64_t booked) { return now > booked ? now - booked : 0; }

}  // namespace

void TrafficLedger::update(const std::vector<SocketSample>& sockets, const ProcessSource& source) {
  // Known processes: an ended one goes, and so does one whose pid now
  // belongs to a new process (another start time).
  std::vector<std::int32_t> live = source.livePids();
  std::vector<std::int32_t> likely;
  for (auto it = processes_.begin(); it != processes_.end();) {
    bool running = std::binary_search(live.begin(), live.end(), it->first);
    auto now = running ? source.describe(it->first) : std::nullopt;
    if (!now || now->startTicks != it->second.startTicks) {
      it = processes_.erase(it);
    } else {
      likely.push_back(it->first);
      ++it;
    }
  }

  // Sockets still open, and the inodes whose owner must be found: those with
  // unbooked bytes and no live owner, unless a search already failed at
  // these very counters.
  std::unordered_map<std::uint64_t, Socket> open;
  open.reserve(sockets.size());
  std::unordered_set<std::uint64_t> wanted;
  for (const auto& sample : sockets) {
    Socket socket;
    if (auto known = sockets_.find(sample.cookie); known != sockets_.end()) socket = known->second;
    if (socket.owner != 0 && !processes_.count(socket.owner)) socket.owner = 0;
    bool unbooked = moved(sample.sent, socket.bookedSent) > 0 || moved(sample.received, socket.bookedReceived) > 0;
    bool failedHere =
        socket.searchFailed && socket.failedSent == sample.sent && socket.failedReceived == sample.received;
    if (socket.owner == 0 && unbooked && sample.inode != 0 && !failedHere) wanted.insert(sample.inode);
    open.insert_or_assign(sample.cookie, socket);
  }

  std::unordered_map<std::uint64_t, std::int32_t> owners;
  if (!wanted.empty()) owners = source.findOwners(wanted, likely, live);
  for (const auto& [inode, pid] : owners) {
    if (processes_.count(pid)) continue;
    if (auto process = source.describe(pid)) processes_.emplace(pid, Process{process->startTicks, process->name});
  }

  for (const auto& sample : sockets) {
    Socket& socket = open[sample.cookie];
    if (socket.owner == 0 && sample.inode != 0 && wanted.count(sample.inode)) {
      auto found = owners.find(sample.inode);
      if (found != owners.end() && processes_.count(found->second)) {
        socket.owner = found->second;
        socket.searchFailed = false;
      } else {
        socket.searchFailed = true;
        socket.failedSent = sample.sent;
        socket.failedReceived = sample.received;
      }
    }
    if (socket.owner == 0) continue;  // its bytes wait for an owner
    Process& process = processes_[socket.owner];
    process.sent = saturatingAdd(process.sent, moved(sample.sent, socket.bookedSent));
    process.received = saturatingAdd(process.received, moved(sample.received, socket.bookedReceived));
    socket.bookedSent = std::max(socket.bookedSent, sample.sent);
    socket.bookedReceived = std::max(socket.bookedReceived, sample.received);
  }
  sockets_ = std::move(open);
}

std::vector<Auxilo::ProcessTrafficInfo> TrafficLedger::records() const {
  std::vector<Auxilo::ProcessTrafficInfo> out;
  out.reserve(processes_.size());
  for (const auto& [pid, process] : processes_) {
    out.emplace_back(static_cast<std::uint64_t>(pid), process.name, process.sent, process.received);
  }
  return out;
}

}  // namespace Helper
