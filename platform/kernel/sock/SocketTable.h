#pragma once
// The kernel's tables of internet sockets (TCP and UDP, IPv4 and IPv6).
//
// On the live system ("/" as root) the tables come from the kernel's socket
// diagnostics over netlink (NETLINK_SOCK_DIAG), which lets the kernel filter
// by state and needs no text parsing; when netlink is refused the text tables
// /proc/net/{tcp,tcp6,udp,udp6} are read instead. Below any other root (a
// fixture tree) only the text tables are read.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::kernel {

enum class SocketProtocol { tcp, udp };
enum class SocketFamily { ipv4, ipv6 };

// The kernel's TCP states (include/net/tcp_states.h); UDP sockets report
// `established` once connected and `close` otherwise.
enum class TcpState : std::uint8_t {
  established = 1,
  synSent = 2,
  synReceived = 3,
  finWait1 = 4,
  finWait2 = 5,
  timeWait = 6,
  close = 7,
  closeWait = 8,
  lastAck = 9,
  listen = 10,
  closing = 11,
  newSynReceived = 12,
};

constexpr std::uint32_t stateBit(TcpState state) { return 1u << static_cast<unsigned>(state); }
constexpr std::uint32_t kAllStates = 0xffffffffu;

struct SocketEntry {
  SocketFamily family = SocketFamily::ipv4;
  // Addresses in network byte order; an IPv4 address fills the first four bytes.
  std::array<std::uint8_t, 16> localAddress{};
  std::array<std::uint8_t, 16> remoteAddress{};
  std::uint16_t localPort = 0;  // host byte order
  std::uint16_t remotePort = 0;
  std::uint8_t state = 0;  // a TcpState value
  std::uint32_t uid = 0;
  std::uint64_t inode = 0;
  // The kernel's socket cookie, unique for the socket's life and never
  // reused (a number an inode can be after the socket closed). Netlink only;
  // 0 from the text tables.
  std::uint64_t cookie = 0;
  // The interface the socket is bound to, 0 for none. Netlink only.
  std::uint32_t interface = 0;
  // Payload bytes of a TCP socket from its tcp_info, when they were asked
  // for (readTcpBytes): bytes the peer acknowledged and bytes received, each
  // counting the connection's SYN and FIN as one byte. Running totals for
  // the socket's life.
  std::optional<std::uint64_t> bytesSent;
  std::optional<std::uint64_t> bytesReceived;

  // An IPv6 entry whose addresses are IPv4-mapped (::ffff:a.b.c.d) carries an
  // IPv4 connection of a dual-stack socket.
  bool isIPv4Mapped() const;
  // The IPv4 address bytes of an IPv4 entry or of an IPv4-mapped IPv6 entry.
  std::array<std::uint8_t, 4> remoteIPv4() const;
  bool remoteIsUnspecified() const;
};

class NetlinkSocket;
class KeptFile;

class SocketTableReader {
 public:
  explicit SocketTableReader(std::string root = "/");
  SocketTableReader(const SocketTableReader& other);
  SocketTableReader& operator=(const SocketTableReader& other);
  ~SocketTableReader();

  // The sockets of one table, in the kernel's order, keeping those whose state
  // is in stateMask (a set of stateBit()s). Absent when the table cannot be
  // read (no such protocol family, no /proc).
  std::optional<std::vector<SocketEntry>> read(SocketProtocol protocol, SocketFamily family,
                                               std::uint32_t stateMask = kAllStates) const;
  // How many sockets of the table are in one of the states, without keeping them.
  std::optional<std::size_t> count(SocketProtocol protocol, SocketFamily family,
                                   std::uint32_t stateMask = kAllStates) const;

  // The TCP sockets of both families with their byte counters (bytesSent
  // and bytesReceived, from tcp_info through the socket diagnostics, which
  // any user may ask for), in one walk of the kernel's tables. The text
  // tables carry no byte counters, so this reads the live system only:
  // absent below another root or when the kernel refuses the request.
  // Sockets without tcp_info (time-wait, request sockets) come without
  // counters.
  std::optional<std::vector<SocketEntry>> readTcpBytes(std::uint32_t stateMask = kAllStates) const;

  // The TCP sockets looked up again one by one, by their addresses, ports,
  // interface and cookie (as a reading gave them), with their byte counters:
  // one result per socket, in order, the socket as it is now or nothing when
  // it is gone (closed, or its addresses now belong to another socket). The
  // lookups go to the kernel in a few batched requests; unlike a dump, their
  // cost does not grow with the size of the kernel's tables. Absent below
  // another root, or when the kernel refused a lookup or an answer was lost:
  // readTcpBytes then.
  std::optional<std::vector<std::optional<SocketEntry>>> lookUpTcpBytes(const std::vector<SocketEntry>& sockets) const;

  // The running TCP counters of this network namespace, both families, from
  // /proc/net/snmp under the root: connections opened actively (connect) and
  // passively (accepted), segments received, sent and sent again, and the
  // connections established now. Any new connection moves an opening count;
  // any byte a socket sends or has acknowledged, or receives, comes with a
  // segment. Absent when the file cannot be read.
  struct TcpCounters {
    std::uint64_t activeOpens = 0;
    std::uint64_t passiveOpens = 0;
    std::uint64_t inSegments = 0;
    std::uint64_t outSegments = 0;
    std::uint64_t retransmitted = 0;
    std::uint64_t established = 0;
    bool operator==(const TcpCounters&) const = default;
  };
  std::optional<TcpCounters> tcpCounters() const;
  // Reads the counters from the text of /proc/net/snmp; absent when one is missing.
  static std::optional<TcpCounters> parseTcpCounters(std::string_view text);

  // The text table under the root, always (tests and fallback).
  std::optional<std::vector<SocketEntry>> readProcTable(SocketProtocol protocol, SocketFamily family,
                                                        std::uint32_t stateMask = kAllStates) const;

  // Parses the text of one /proc/net table; malformed lines are skipped.
  static std::vector<SocketEntry> parseProcTable(std::string_view text, SocketFamily family,
                                                 std::uint32_t stateMask = kAllStates);

 private:
  // The kept diagnostics socket; call with diagMutex_ held.
  NetlinkSocket& diagSocket() const;

  bool live_;
  std::string root_;
  // One reader may be asked from several threads at once: each dump holds
  // the kept socket for its whole length.
  mutable std::mutex diagMutex_;
  mutable std::unique_ptr<NetlinkSocket> diag_;
  mutable std::vector<char> lookups_;
  mutable std::unique_ptr<KeptFile> snmp_;
};

// The TCP sockets the kernel destroys, both families, as it announces them
// to the members of the socket diagnostics' destroy groups, which any user
// may join: each with its cookie, addresses and final byte counters (its
// tcp_info at its end), but with neither inode nor owner (both 0), so only
// its cookie tells which socket it was. A connection's socket is destroyed
// when it reaches time-wait, is reset, or ends otherwise; an orphaned socket
// (whose process has gone) only once it has finished. The announcements wait
// in the listener's receive buffer until drained; when the buffer is full the
// kernel drops new ones, and the next drain says that some were lost.
class TcpCloseListener {
 public:
  // A buffer for a few thousand announcements; the kernel may allow less
  // (net.core.rmem_max).
  static constexpr int kReceiveBuffer = 4 << 20;

  // Joins the groups in the calling thread's network namespace. Below
  // another root than "/" there is nothing to listen to: not open.
  explicit TcpCloseListener(const std::string& root = "/", int receiveBuffer = kReceiveBuffer);
  ~TcpCloseListener();
  TcpCloseListener(const TcpCloseListener&) = delete;
  TcpCloseListener& operator=(const TcpCloseListener&) = delete;

  bool isOpen() const;
  // Why it is not open, or why the last drain failed (an errno value).
  int lastError() const { return error_; }

  struct Drained {
    std::size_t announced = 0;  // announcements read, wanted or not
    bool lost = false;          // the kernel dropped some since the last drain
    bool failed = false;        // reading failed (lastError()); what was read is given
  };
  // Reads every announcement waiting, without blocking, and gives onClosed
  // the sockets whose cookie `wanted` accepts, in the order they were
  // destroyed; the others are dropped.
  Drained drain(const std::function<bool(std::uint64_t cookie)>& wanted,
                const std::function<void(const SocketEntry&)>& onClosed);

 private:
  std::unique_ptr<NetlinkSocket> socket_;
  int error_ = 0;
};

}  // namespace platform::kernel
