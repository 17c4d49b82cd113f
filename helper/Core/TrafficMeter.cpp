#include "helper/Core/TrafficMeter.h"

#include "platform/kernel/Utf8.h"
#include "platform/kernel/proc/ProcessSockets.h"
#include "platform/kernel/proc/ProcessTable.h"
#include "platform/kernel/sock/SocketTable.h"

namespace Helper {

using namespace platform::kernel;

namespace {

// States that carry no traffic of their own or no socket a process holds.
constexpr std::uint32_t kCountedStates =
    kAllStates & ~(stateBit(TcpState::listen) | stateBit(TcpState::timeWait) | stateBit(TcpState::synReceived) |
                   stateBit(TcpState::newSynReceived));

}  // namespace

TrafficMeter::TrafficMeter(std::string root) : root_(std::move(root)), user_(ProcessSocketReader::currentUser()) {}

std::vector<SocketSample> TrafficMeter::readSockets() const {
  std::vector<SocketSample> out;
  SocketTableReader reader(root_);
  for (auto family : {SocketFamily::ipv4, SocketFamily::ipv6}) {
    auto entries = reader.readTcpBytes(family, kCountedStates);
    if (!entries) continue;
    for (const auto& e : *entries) {
      if (e.uid != user_ || !e.bytesSent || !e.bytesReceived) continue;
      out.push_back({e.cookie, e.inode, *e.bytesSent, *e.bytesReceived});
    }
  }
  return out;
}

std::vector<ProcessSample> TrafficMeter::readProcesses() const {
  std::vector<ProcessSample> out;
  ProcessTableReader(root_).forEach([&](const ProcessStat& stat) {
    if (stat.isZombie()) return;
    out.push_back({stat.pid, stat.startTicks, toValidUtf8(stat.name)});
  });
  return out;
}

std::vector<Auxilo::ProcessTrafficInfo> TrafficMeter::sample() {
  statistics_ = {};
  auto sockets = readSockets();
  auto processes = readProcesses();
  statistics_.sockets = sockets.size();
  statistics_.processes = processes.size();

  ProcessSocketReader fds(root_);
  auto findOwners = [&](const std::unordered_set<std::uint64_t>& wanted, const std::vector<std::int32_t>& likely) {
    std::unordered_map<std::uint64_t, std::int32_t> found;
    std::unordered_set<std::int32_t> searched;
    auto search = [&](std::int32_t pid) {
      if (!searched.insert(pid).second) return;
      if (fds.owner(pid) != user_) return;
      auto inodes = fds.socketInodes(pid);
      ++statistics_.processesSearched;
      if (!inodes) return;
      for (auto inode : *inodes) {
        if (wanted.count(inode)) found.emplace(inode, pid);
      }
    };
    for (auto pid : likely) {
      search(pid);
      if (found.size() == wanted.size()) return found;
    }
    for (const auto& process : processes) {
      search(process.pid);
      if (found.size() == wanted.size()) break;
    }
    return found;
  };
  ledger_.update(sockets, processes, findOwners);
  return ledger_.records();
}

}  // namespace Helper
