#include "helper/Core/TrafficLedger.h"

#include <algorithm>

#include "platform/core/Saturating.h"

namespace Helper {

namespace {

// What a counter moved since it was booked; nothing when it went down.
std::uint64_t moved(std::uint64_t now, std::uint64_t booked) { return now > booked ? now - booked : 0; }

}  // namespace

void TrafficLedger::update(const std::vector<SocketSample>& sockets, const ProcessSource& source) {
  update(sockets, {}, source);
}

void TrafficLedger::update(const std::vector<SocketSample>& sockets, const std::vector<SocketSample>& closed,
                           const ProcessSource& source) {
  // Known processes, each described anew: an ended one is marked (it stays
  // while a socket it held lives on); one whose pid now belongs to a new
  // process (another start time) goes.
  std::vector<std::int32_t> likely;
  for (auto it = processes_.begin(); it != processes_.end();) {
    auto now = source.describe(it->first);
    if (now && now->startTicks == it->second.startTicks) {
      it->second.ended = false;
      likely.push_back(it->first);
      ++it;
    } else if (now) {
      // The pid runs again, as another process: the old one cannot keep it.
      it = processes_.erase(it);
    } else {
      it->second.ended = true;
      ++it;
    }
  }

  // Closed sockets the ledger knows book their last bytes onto the process
  // they were attributed to (before a pid found below could be taken for
  // it); that process is kept until the next update, so it is listed with them.
  std::unordered_set<std::int32_t> holding;
  std::unordered_set<std::uint64_t> finished;
  if (!closed.empty()) {
    std::unordered_set<std::uint64_t> present;
    for (const auto& sample : sockets) present.insert(sample.cookie);
    for (const auto& sample : closed) {
      if (present.count(sample.cookie) || !finished.insert(sample.cookie).second) continue;
      const Socket* socket = find(sample.cookie);
      if (socket == nullptr || socket->owner == 0) continue;
      auto process = processes_.find(socket->owner);
      if (process == processes_.end()) continue;
      process->second.sent = platform::saturatingAdd(process->second.sent, moved(sample.sent, socket->bookedSent));
      process->second.received =
          platform::saturatingAdd(process->second.received, moved(sample.received, socket->bookedReceived));
      holding.insert(socket->owner);
    }
  }

  // Sockets still open, and those whose owner may have to be found: with
  // unbooked bytes, held by some process, and no live owner.
  std::unordered_map<std::uint64_t, Socket> open;
  open.reserve(sockets.size());
  std::size_t carried = 0;  // sockets of the last update found again
  std::vector<const SocketSample*> ownerless;
  for (const auto& sample : sockets) {
    Socket socket;
    if (auto known = sockets_.find(sample.cookie); known != sockets_.end()) {
      socket = known->second;
      ++carried;
    } else if (auto late = gone_.find(sample.cookie); late != gone_.end()) {
      socket = late->second;
    }
    if (socket.owner != 0 && !processes_.count(socket.owner)) socket.owner = 0;
    const bool ownerLive = socket.owner != 0 && !processes_[socket.owner].ended;
    bool unbooked = moved(sample.sent, socket.bookedSent) > 0 || moved(sample.received, socket.bookedReceived) > 0;
    if (!ownerLive && unbooked && sample.inode != 0) ownerless.push_back(&sample);
    open.insert_or_assign(sample.cookie, socket);
  }

  // The live processes are listed only when an owner may be searched for.
  // A socket whose search failed is searched again only once a process has
  // appeared that was not in the listing before.
  std::vector<std::int32_t> live;
  std::unordered_set<std::uint64_t> wanted;
  if (!ownerless.empty()) {
    live = source.livePids();
    if (!std::includes(live_.begin(), live_.end(), live.begin(), live.end())) ++newProcesses_;
    live_ = live;
    for (const SocketSample* sample : ownerless) {
      const Socket& socket = open[sample->cookie];
      if (!(socket.searchFailed && socket.failedAt == newProcesses_)) wanted.insert(sample->inode);
    }
  }

  std::unordered_map<std::uint64_t, std::int32_t> owners;
  if (!wanted.empty()) owners = source.findOwners(wanted, likely, live);
  for (const auto& [inode, pid] : owners) {
    if (auto known = processes_.find(pid); known != processes_.end() && !known->second.ended) continue;
    if (auto process = source.describe(pid))
      processes_.insert_or_assign(pid, Process{process->startTicks, process->name});
  }

  unmapped_ = 0;
  for (const auto& sample : sockets) {
    Socket& socket = open[sample.cookie];
    if (sample.inode != 0 && wanted.count(sample.inode)) {
      auto found = owners.find(sample.inode);
      if (found != owners.end() && processes_.count(found->second)) {
        socket.owner = found->second;
        socket.searchFailed = false;
      } else {
        socket.searchFailed = true;
        socket.failedAt = newProcesses_;
      }
    }
    if (socket.owner == 0) {
      // Its bytes wait for an owner.
      if (moved(sample.sent, socket.bookedSent) > 0 || moved(sample.received, socket.bookedReceived) > 0) ++unmapped_;
      continue;
    }
    Process& process = processes_[socket.owner];
    process.sent = platform::saturatingAdd(process.sent, moved(sample.sent, socket.bookedSent));
    process.received = platform::saturatingAdd(process.received, moved(sample.received, socket.bookedReceived));
    socket.bookedSent = std::max(socket.bookedSent, sample.sent);
    socket.bookedReceived = std::max(socket.bookedReceived, sample.received);
  }

  // Sockets gone from this update whose end has not come yet wait one more.
  std::unordered_map<std::uint64_t, Socket> gone;
  if (carried < sockets_.size()) {
    for (auto& [cookie, socket] : sockets_) {
      if (!open.count(cookie) && !finished.count(cookie)) gone.emplace(cookie, socket);
    }
  }
  gone_ = std::move(gone);
  sockets_ = std::move(open);

  // An ended process goes with the last socket booked onto it.
  for (const auto& table : {&sockets_, &gone_}) {
    for (const auto& [cookie, socket] : *table) {
      if (socket.owner != 0) holding.insert(socket.owner);
    }
  }
  std::erase_if(processes_, [&](const auto& entry) { return entry.second.ended && !holding.count(entry.first); });
}

const TrafficLedger::Socket* TrafficLedger::find(std::uint64_t cookie) const {
  if (auto it = sockets_.find(cookie); it != sockets_.end()) return &it->second;
  if (auto it = gone_.find(cookie); it != gone_.end()) return &it->second;
  return nullptr;
}

std::vector<Auxilo::ProcessTrafficInfo> TrafficLedger::records() const {
  std::vector<Auxilo::ProcessTrafficInfo> out;
  out.reserve(processes_.size());
  for (const auto& [pid, process] : processes_) {
    out.emplace_back(static_cast<std::uint64_t>(pid), process.name, process.sent, process.received, process.startTicks);
  }
  return out;
}

}  // namespace Helper
