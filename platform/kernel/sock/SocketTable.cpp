#include "platform/kernel/sock/SocketTable.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/kernel/FileReader.h"
#include "platform/kernel/TextFields.h"
#include "platform/kernel/net/Netlink.h"

namespace platform::kernel {

bool SocketEntry::isIPv4Mapped() const {
  if (family != SocketFamily::ipv6) return false;
  static constexpr std::uint8_t prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  // A socket bound to the mapped form has both addresses mapped, or the
  // remote one unspecified while it waits.
  bool localMapped = std::memcmp(localAddress.data(), prefix, 12) == 0;
  bool remoteMapped = std::memcmp(remoteAddress.data(), prefix, 12) == 0;
  bool remoteZero = std::all_of(remoteAddress.begin(), remoteAddress.end(), [](auto b) { return b == 0; });
  return localMapped && (remoteMapped || remoteZero);
}

std::array<std::uint8_t, 4> SocketEntry::remoteIPv4() const {
  std::array<std::uint8_t, 4> out{};
  size_t offset = family == SocketFamily::ipv6 ? 12 : 0;
  std::memcpy(out.data(), remoteAddress.data() + offset, 4);
  return out;
}

bool SocketEntry::remoteIsUnspecified() const {
  size_t size = family == SocketFamily::ipv4 || isIPv4Mapped() ? 4 : 16;
  size_t offset = family == SocketFamily::ipv6 && size == 4 ? 12 : 0;
  for (size_t i = 0; i < size; ++i) {
    if (remoteAddress[offset + i] != 0) return false;
  }
  return true;
}

namespace {

const char* tableName(SocketProtocol protocol, SocketFamily family) {
  if (protocol == SocketProtocol::tcp) return family == SocketFamily::ipv4 ? "proc/net/tcp" : "proc/net/tcp6";
  return family == SocketFamily::ipv4 ? "proc/net/udp" : "proc/net/udp6";
}

// Reads the byte counters of a tcp_info attribute; older kernels send a
// shorter structure without them.
void readTcpInfo(const nlmsghdr& header, SocketEntry& entry) {
  auto attributes = Attributes::ofMessage(header, sizeof(inet_diag_msg), INET_DIAG_INFO);
  auto info = attributes.bytes(INET_DIAG_INFO);
  constexpr size_t needed = offsetof(tcp_info, tcpi_bytes_received) + sizeof(std::uint64_t);
  if (info.size() < needed) return;
  std::uint64_t acked, received;
  std::memcpy(&acked, info.data() + offsetof(tcp_info, tcpi_bytes_acked), sizeof acked);
  std::memcpy(&received, info.data() + offsetof(tcp_info, tcpi_bytes_received), sizeof received);
  entry.bytesSent = acked;
  entry.bytesReceived = received;
}

// The two requests the kernel understands: per family (inet_diag_req_v2),
// and the older one that dumps the TCP sockets of both families in one walk
// of the kernel's tables (inet_diag_req with TCPDIAG_GETSOCK).
struct FamilyRequest {
  nlmsghdr header;
  inet_diag_req_v2 request;
};
struct BothFamiliesRequest {
  nlmsghdr header;
  inet_diag_req request;
};

FamilyRequest familyRequest(SocketProtocol protocol, SocketFamily family, std::uint32_t stateMask, bool withTcpInfo) {
  FamilyRequest message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.request.sdiag_family = family == SocketFamily::ipv4 ? AF_INET : AF_INET6;
  message.request.sdiag_protocol = protocol == SocketProtocol::tcp ? IPPROTO_TCP : IPPROTO_UDP;
  message.request.idiag_states = stateMask;
  if (withTcpInfo) message.request.idiag_ext = 1u << (INET_DIAG_INFO - 1);
  return message;
}

// The socket an answer of the socket diagnostics describes; false when the
// message is not such an answer.
bool entryOf(const nlmsghdr& header, std::uint16_t answerType, bool withTcpInfo, SocketEntry& entry) {
  if (header.nlmsg_type != answerType || header.nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) return false;
  const auto* diag = static_cast<const inet_diag_msg*>(NLMSG_DATA(&header));
  entry.family = diag->idiag_family == AF_INET6 ? SocketFamily::ipv6 : SocketFamily::ipv4;
  size_t addressSize = entry.family == SocketFamily::ipv4 ? 4 : 16;
  std::memcpy(entry.localAddress.data(), diag->id.idiag_src, addressSize);
  std::memcpy(entry.remoteAddress.data(), diag->id.idiag_dst, addressSize);
  entry.localPort = ntohs(diag->id.idiag_sport);
  entry.remotePort = ntohs(diag->id.idiag_dport);
  entry.state = diag->idiag_state;
  entry.uid = diag->idiag_uid;
  entry.inode = diag->idiag_inode;
  entry.cookie = static_cast<std::uint64_t>(diag->id.idiag_cookie[1]) << 32 | diag->id.idiag_cookie[0];
  entry.interface = diag->id.idiag_if;
  if (withTcpInfo) readTcpInfo(header, entry);
  return true;
}

// Runs one sock_diag dump and calls onEntry for every socket. False when the
// kernel refused the request or the dump failed, so the caller can fall back.
// The dump is complete when onEntry sees it: a dump the kernel marks as torn
// is repeated (NetlinkSocket::dump).
template <typename Request, typename OnEntry>
bool netlinkDump(NetlinkSocket& socket, Request message, OnEntry&& onEntry, bool withTcpInfo) {
  if (!socket.isOpen()) return false;
  const std::uint16_t answerType = message.header.nlmsg_type;
  return socket.dump(message.header, [&](const nlmsghdr& header) {
    SocketEntry entry;
    if (entryOf(header, answerType, withTcpInfo, entry)) onEntry(entry);
  });
}

// "0100007F:1F90" (IPv4) or 32 hex digits and a port (IPv6). The kernel prints
// each 32-bit word of the address as it lies in memory, read as a host integer.
bool parseEndpoint(std::string_view text, SocketFamily family, std::array<std::uint8_t, 16>& address,
                   std::uint16_t& port) {
  auto colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view hex = text.substr(0, colon);
  size_t words = family == SocketFamily::ipv4 ? 1 : 4;
  if (hex.size() != words * 8) return false;
  for (size_t i = 0; i < words; ++i) {
    std::uint32_t word;
    if (!parseUnsigned(hex.substr(i * 8, 8), word, 16)) return false;
    std::memcpy(address.data() + i * 4, &word, 4);
  }
  std::uint32_t value;
  if (!parseUnsigned(text.substr(colon + 1), value, 16) || value > 0xffff) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

SocketTableReader::SocketTableReader(std::string root)
    : live_(FileReader(root).root() == "/"), root_(std::move(root)) {}

SocketTableReader::SocketTableReader(const SocketTableReader& other) : live_(other.live_), root_(other.root_) {}

SocketTableReader& SocketTableReader::operator=(const SocketTableReader& other) {
  if (this != &other) {
    live_ = other.live_;
    root_ = other.root_;
    diag_.reset();
    snmp_.reset();
  }
  return *this;
}

SocketTableReader::~SocketTableReader() = default;

NetlinkSocket& SocketTableReader::diagSocket() const {
  // A socket whose opening failed is tried again on the next dump.
  if (!diag_ || !diag_->isOpen()) diag_ = std::make_unique<NetlinkSocket>(NETLINK_SOCK_DIAG);
  return *diag_;
}

std::vector<SocketEntry> SocketTableReader::parseProcTable(std::string_view text, SocketFamily family,
                                                           std::uint32_t stateMask) {
  std::vector<SocketEntry> entries;
  forEachLine(text, [&](std::string_view line) {
    // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
    std::string_view slot = nextField(line);
    if (slot.empty() || slot.back() != ':') return;  // the heading
    SocketEntry entry;
    entry.family = family;
    if (!parseEndpoint(nextField(line), family, entry.localAddress, entry.localPort)) return;
    if (!parseEndpoint(nextField(line), family, entry.remoteAddress, entry.remotePort)) return;
    std::uint32_t state;
    if (!parseUnsigned(nextField(line), state, 16) || state > 31) return;
    entry.state = static_cast<std::uint8_t>(state);
    if ((stateMask & (1u << state)) == 0) return;
    nextField(line);  // tx_queue:rx_queue
    nextField(line);  // tr:tm->when
    nextField(line);  // retrnsmt
    std::string_view uid = nextField(line);
    parseUnsigned(uid, entry.uid);
    nextField(line);  // timeout
    std::string_view inode = nextField(line);
    parseUnsigned(inode, entry.inode);
    entries.push_back(entry);
  });
  return entries;
}

std::optional<std::vector<SocketEntry>> SocketTableReader::readProcTable(SocketProtocol protocol, SocketFamily family,
                                                                         std::uint32_t stateMask) const {
  auto text = FileReader(root_).read(tableName(protocol, family));
  if (!text) return std::nullopt;
  return parseProcTable(*text, family, stateMask);
}

std::optional<std::vector<SocketEntry>> SocketTableReader::read(SocketProtocol protocol, SocketFamily family,
                                                                std::uint32_t stateMask) const {
  if (live_) {
    std::vector<SocketEntry> entries;
    auto keep = [&](const SocketEntry& e) { entries.push_back(e); };
    std::lock_guard<std::mutex> lock(diagMutex_);
    if (netlinkDump(diagSocket(), familyRequest(protocol, family, stateMask, false), keep, false)) return entries;
  }
  return readProcTable(protocol, family, stateMask);
}

std::optional<std::vector<SocketEntry>> SocketTableReader::readTcpBytes(std::uint32_t stateMask) const {
  if (!live_) return std::nullopt;
  std::vector<SocketEntry> entries;
  auto keep = [&](const SocketEntry& e) { entries.push_back(e); };
  BothFamiliesRequest both{};
  both.header.nlmsg_len = sizeof both;
  both.header.nlmsg_type = TCPDIAG_GETSOCK;
  both.request.idiag_family = AF_INET;
  both.request.idiag_states = stateMask;
  both.request.idiag_ext = 1u << (INET_DIAG_INFO - 1);
  std::lock_guard<std::mutex> lock(diagMutex_);
  if (netlinkDump(diagSocket(), both, keep, true)) return entries;
  // A kernel without the older request: one dump per family.
  entries.clear();
  for (auto family : {SocketFamily::ipv4, SocketFamily::ipv6}) {
    if (!netlinkDump(diagSocket(), familyRequest(SocketProtocol::tcp, family, stateMask, true), keep, true))
      return std::nullopt;
  }
  return entries;
}

std::optional<std::vector<std::optional<SocketEntry>>> SocketTableReader::lookUpTcpBytes(
    const std::vector<SocketEntry>& sockets) const {
  if (!live_) return std::nullopt;
  // The kernel queues the answers to one batch while it takes the requests,
  // each in a buffer of its own: batches are kept well within what the
  // socket's receive queue holds by default (about 200 KB), so that none is
  // dropped.
  constexpr std::size_t kBatch = 48;
  // An answer carries the socket, its tcp_info and a few small attributes.
  constexpr std::size_t kAnswerSize = 2048;
  std::vector<std::optional<SocketEntry>> found(sockets.size());
  std::lock_guard<std::mutex> lock(diagMutex_);
  NetlinkSocket& socket = diagSocket();
  if (!socket.isOpen()) return std::nullopt;
  for (std::size_t start = 0; start < sockets.size(); start += kBatch) {
    const std::size_t count = std::min(kBatch, sockets.size() - start);
    lookups_.assign(count * sizeof(FamilyRequest), 0);
    for (std::size_t i = 0; i < count; ++i) {
      const SocketEntry& known = sockets[start + i];
      FamilyRequest message = familyRequest(SocketProtocol::tcp, known.family, kAllStates, true);
      auto& id = message.request.id;
      size_t addressSize = known.family == SocketFamily::ipv4 ? 4 : 16;
      std::memcpy(id.idiag_src, known.localAddress.data(), addressSize);
      std::memcpy(id.idiag_dst, known.remoteAddress.data(), addressSize);
      id.idiag_sport = htons(known.localPort);
      id.idiag_dport = htons(known.remotePort);
      id.idiag_if = known.interface;
      id.idiag_cookie[0] = static_cast<std::uint32_t>(known.cookie);
      id.idiag_cookie[1] = static_cast<std::uint32_t>(known.cookie >> 32);
      std::memcpy(lookups_.data() + i * sizeof message, &message, sizeof message);
    }
    bool refused = false;
    bool sent = socket.requestEach(lookups_, kAnswerSize, [&](std::size_t index, const nlmsghdr& header) {
      if (header.nlmsg_type == NLMSG_ERROR) {
        // No socket with these addresses and this cookie: it is gone.
        const auto* failure = static_cast<const nlmsgerr*>(NLMSG_DATA(&header));
        bool gone = header.nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) &&
                    (failure->error == -ENOENT || failure->error == -ESTALE);
        if (!gone) refused = true;
        return;
      }
      SocketEntry entry;
      if (entryOf(header, SOCK_DIAG_BY_FAMILY, true, entry) && entry.cookie == sockets[start + index].cookie)
        found[start + index] = entry;
      else
        refused = true;
    });
    if (!sent || refused) return std::nullopt;
  }
  return found;
}

std::optional<SocketTableReader::TcpCounters> SocketTableReader::parseTcpCounters(std::string_view text) {
  // "Tcp: RtoAlgorithm ... ActiveOpens PassiveOpens ..." and then a line of
  // the values in the same order.
  std::string_view names;
  std::optional<TcpCounters> out;
  forEachLine(text, [&](std::string_view line) {
    if (out || !line.starts_with("Tcp:")) return;
    if (names.empty()) {
      names = line;
      return;
    }
    std::string_view values = line;
    TcpCounters counters;
    struct Field {
      std::string_view name;
      std::uint64_t* value;
      bool found = false;
    } fields[] = {{"ActiveOpens", &counters.activeOpens},   {"PassiveOpens", &counters.passiveOpens},
                  {"InSegs", &counters.inSegments},         {"OutSegs", &counters.outSegments},
                  {"RetransSegs", &counters.retransmitted}, {"CurrEstab", &counters.established}};
    for (std::string_view name = nextField(names), value = nextField(values); !name.empty();
         name = nextField(names), value = nextField(values)) {
      for (auto& field : fields) {
        if (name == field.name) field.found = parseUnsigned(value, *field.value);
      }
    }
    if (std::all_of(std::begin(fields), std::end(fields), [](const Field& f) { return f.found; })) out = counters;
  });
  return out;
}

std::optional<SocketTableReader::TcpCounters> SocketTableReader::tcpCounters() const {
  std::lock_guard<std::mutex> lock(diagMutex_);
  if (!snmp_) snmp_ = std::make_unique<KeptFile>(FileReader(root_).path("proc/net/snmp"));
  auto text = snmp_->read(64 * 1024);
  if (!text) return std::nullopt;
  return parseTcpCounters(*text);
}

std::optional<std::size_t> SocketTableReader::count(SocketProtocol protocol, SocketFamily family,
                                                    std::uint32_t stateMask) const {
  if (live_) {
    std::size_t n = 0;
    auto counting = [&](const SocketEntry&) { ++n; };
    std::lock_guard<std::mutex> lock(diagMutex_);
    if (netlinkDump(diagSocket(), familyRequest(protocol, family, stateMask, false), counting, false)) return n;
  }
  auto entries = readProcTable(protocol, family, stateMask);
  if (!entries) return std::nullopt;
  return entries->size();
}

TcpCloseListener::TcpCloseListener(const std::string& root, int receiveBuffer) {
  if (FileReader(root).root() != "/") {
    error_ = ENOENT;
    return;
  }
  // The groups of destroyed TCP sockets of either family, as bits 1 << (group - 1).
  constexpr std::uint32_t groups = 1u << (SKNLGRP_INET_TCP_DESTROY - 1) | 1u << (SKNLGRP_INET6_TCP_DESTROY - 1);
  socket_ = std::make_unique<NetlinkSocket>(NETLINK_SOCK_DIAG, groups, true);
  if (!socket_->isOpen()) {
    error_ = socket_->lastError();
    socket_.reset();
    return;
  }
  // Beyond net.core.rmem_max only with privileges; without them the
  // kernel's largest.
  if (::setsockopt(socket_->fd(), SOL_SOCKET, SO_RCVBUFFORCE, &receiveBuffer, sizeof receiveBuffer) != 0)
    ::setsockopt(socket_->fd(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
}

TcpCloseListener::~TcpCloseListener() = default;

bool TcpCloseListener::isOpen() const { return socket_ != nullptr; }

TcpCloseListener::Drained TcpCloseListener::drain(const std::function<bool(std::uint64_t cookie)>& wanted,
                                                  const std::function<void(const SocketEntry&)>& onClosed) {
  Drained out;
  if (!socket_) {
    out.failed = true;
    return out;
  }
  auto result = socket_->drain([&](const nlmsghdr& header) {
    SocketEntry entry;
    if (!entryOf(header, SOCK_DIAG_BY_FAMILY, true, entry)) return;
    ++out.announced;
    if (wanted(entry.cookie)) onClosed(entry);
  });
  out.lost = result == NetlinkSocket::DrainResult::Overflow;
  out.failed = result == NetlinkSocket::DrainResult::Failed;
  if (out.failed) error_ = socket_->lastError();
  return out;
}

}  // namespace platform::kernel
