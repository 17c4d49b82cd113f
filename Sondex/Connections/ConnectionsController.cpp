/*
 * Builds connection rows from the kernel's IPv4 and IPv6 socket tables, or counts them without
 * building any. Both ways filter by rowStates, so they agree on which sockets are rows. Names come
 * from the NameCache given at construction; the socket entries are not kept between calls.
 */
#include "Sondex/Connections/ConnectionsController.h"

namespace Sondex {

using platform::kernel::SocketEntry;
using platform::kernel::SocketFamily;
using platform::kernel::SocketProtocol;

namespace {

// TCP rows are the established connections; every UDP socket is a row.
std::uint32_t rowStates(SocketProtocol protocol) {
  return protocol == SocketProtocol::tcp ? platform::kernel::stateBit(platform::kernel::TcpState::established)
                                         : platform::kernel::kAllStates;
}

// The match is exact: "TCP" gives nullopt, on which readTable appends nothing.
std::optional<SocketProtocol> tableProtocol(std::string_view table) {
  if (table == "tcp") return SocketProtocol::tcp;
  if (table == "udp") return SocketProtocol::udp;
  return std::nullopt;
}

}  // namespace

ConnectionsController::ConnectionsController() : ConnectionsController("/", NameCache::shared()) {}

ConnectionsController::ConnectionsController(std::string root, std::shared_ptr<NameCache> names)
    : reader_(std::move(root)), names_(std::move(names)) {}

std::uint32_t ConnectionsController::count() const {
  std::size_t total = 0;
  for (auto protocol : {SocketProtocol::tcp, SocketProtocol::udp}) {
    for (auto family : {SocketFamily::ipv4, SocketFamily::ipv6}) {
      // An unreadable table counts as 0, just as readTable skips it; the other tables still count.
      total += reader_.count(protocol, family, rowStates(protocol)).value_or(0);
    }
  }
  return static_cast<std::uint32_t>(std::min<std::size_t>(total, UINT32_MAX));
}

std::vector<NetworkConnection> ConnectionsController::connections(bool resolveHosts, bool resolveServices) const {
  std::vector<NetworkConnection> list;
  readTable("tcp", NetworkProtocol::tcp, resolveHosts, resolveServices, list);
  readTable("udp", NetworkProtocol::udp, resolveHosts, resolveServices, list);
  return list;
}

void ConnectionsController::readTable(std::string_view table, NetworkProtocol protocol, bool resolveHosts,
                                      bool resolveServices, std::vector<NetworkConnection>& list) const {
  auto socketProtocol = tableProtocol(table);
  if (!socketProtocol) return;
  for (auto family : {SocketFamily::ipv4, SocketFamily::ipv6}) {
    auto entries = reader_.read(*socketProtocol, family, rowStates(*socketProtocol));
    if (!entries) continue;
    list.reserve(list.size() + entries->size());
    for (const SocketEntry& entry : *entries) {
      // Added before the checks below, so an early continue leaves a row with fewer fields, not a
      // missing one, and the list has one row per entry as in count().
      NetworkConnection& row = list.emplace_back();
      row.networkProtocol = protocol;
      // IPv6 sockets carry only their protocol, unless they hold an IPv4
      // connection of a dual-stack socket.
      if (entry.family == SocketFamily::ipv6 && !entry.isIPv4Mapped()) continue;
      row.internetProtocol = InternetProtocol::ipv4;
      row.localPort = entry.localPort;
      // Without a peer, as for an unconnected UDP socket, the row keeps its local port but gets no
      // foreign host, port or service.
      if (entry.remoteIsUnspecified()) continue;
      NameCache::IPv4Address address = entry.remoteIPv4();
      std::optional<std::string> name;
      if (resolveHosts) name = names_->hostName(address);
      // hostName gives nullopt until its background lookup has answered; the row then shows the
      // address in digits.
      row.foreign = name ? std::move(*name) : NameCache::numericHost(address);
      row.foreignPort = entry.remotePort;
      if (resolveServices) {
        row.communicationProtocol = names_->serviceName(entry.remotePort, protocol == NetworkProtocol::udp);
      }
    }
  }
}

}  // namespace Sondex
