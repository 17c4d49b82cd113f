#pragma once
// The computer's open internet sockets as rows of NetworkConnection: every
// established TCP connection and every UDP socket, read afresh from the
// kernel's socket tables on every call.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Sondex/Connections/NameCache.h"
#include "Sondex/Connections/NetworkConnection.h"
#include "platform/kernel/sock/SocketTable.h"

namespace Sondex {

class IConnectionsController {
 public:
  virtual ~IConnectionsController() = default;
  // How many rows connections() would list now.
  virtual std::uint32_t count() const = 0;
  // The TCP rows, then the UDP rows, each in the kernel's order. With
  // resolveHosts the foreign host is given by name where the name is known
  // (names are looked up in the background, never on the caller's thread);
  // with resolveServices each row with a foreign port gets its service name.
  virtual std::vector<NetworkConnection> connections(bool resolveHosts, bool resolveServices) const = 0;

  struct ProtocolCounts {
    std::uint32_t tcp = 0;
    std::uint32_t udp = 0;
  };
  // The rows per protocol, read without any name lookup (a count must not
  // fill the name cache).
  virtual ProtocolCounts protocolCounts() const {
    ProtocolCounts counts;
    for (const NetworkConnection& row : connections(false, false)) {
      if (row.networkProtocol == NetworkProtocol::tcp) ++counts.tcp;
      if (row.networkProtocol == NetworkProtocol::udp) ++counts.udp;
    }
    return counts;
  }
};

class ConnectionsController : public IConnectionsController {
 public:
  // The live system, with the process-wide name cache.
  ConnectionsController();
  // Socket tables below root (a fixture tree in tests) and the given cache.
  ConnectionsController(std::string root, std::shared_ptr<NameCache> names);

  std::uint32_t count() const override;
  std::vector<NetworkConnection> connections(bool resolveHosts, bool resolveServices) const override;

  // Appends the rows of one table ("tcp" or "udp": its IPv4 and its IPv6
  // sockets) to list. A table that cannot be read appends nothing.
  void readTable(std::string_view table, NetworkProtocol protocol, bool resolveHosts, bool resolveServices,
                 std::vector<NetworkConnection>& list) const;

 private:
  platform::kernel::SocketTableReader reader_;
  std::shared_ptr<NameCache> names_;
};

}  // namespace Sondex
