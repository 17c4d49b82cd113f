#include "helper/Core/TrafficMeter.h"

#include "platform/core/Utf8.h"
#include "platform/kernel/proc/ProcessSockets.h"

namespace Helper {

using namespace platform::kernel;

namespace {

// States that carry no traffic of their own or no socket a process holds.
constexpr std::uint32_t kCountedStates =
    kAllStates & ~(stateBit(TcpState::listen) | stateBit(TcpState::timeWait) | stateBit(TcpState::synReceived) |
                   stateBit(TcpState::newSynReceived));

}  // namespace

TrafficMeter::TrafficMeter(std::string root)
    : root_(std::move(root)), user_(ProcessSocketReader::currentUser()), socketTable_(root_), processTable_(root_) {}

std::vector<SocketSample> TrafficMeter::readSockets() const {
  std::vector<SocketSample> out;
  auto entries = socketTable_.readTcpBytes(kCountedStates);
  if (!entries) return out;
  for (const auto& e : *entries) {
    if (e.uid != user_ || !e.bytesSent || !e.bytesReceived) continue;
    out.push_back({e.cookie, e.inode, *e.bytesSent, *e.bytesReceived});
  }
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
    if (!stat || stat->isZombie()) return std::nullopt;
    return ProcessSample{stat->pid, stat->startTicks, platform::toValidUtf8(stat->name)};
  };
  source.findOwners = [&](const std::unordered_set<std::uint64_t>& wanted, const std::vector<std::int32_t>& likely,
                          const std::vector<std::int32_t>& live) {
    std::unordered_map<std::uint64_t, std::int32_t> found;
    std::unordered_set<std::int32_t> searched;
    auto search = [&](std::int32_t pid) {
      if (!searched.insert(pid).second || fds.owner(pid) != user_) return;
      ++statistics_.processesSearched;
      auto inodes = fds.socketInodes(pid);
      if (!inodes) return;
      for (auto inode : *inodes) {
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
  ledger_.update(sockets, source);
  statistics_.unmappedSockets = ledger_.unmappedCount();
  return ledger_.records();
}

}  // namespace Helper
