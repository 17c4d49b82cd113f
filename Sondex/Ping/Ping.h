#pragma once
// An ICMP echo client for one host, IPv4 or IPv6. It resolves the host name
// itself, opens an ICMP socket once the address is known and tells its
// delegate about every step; the caller decides when to send, and matching
// replies to requests is the delegate's business.
//
// Sockets: a Linux ping socket (SOCK_DGRAM with IPPROTO_ICMP or
// IPPROTO_ICMPV6), which needs no privilege where net.ipv4.ping_group_range
// admits the user; where it is refused, a raw ICMP socket (root or
// CAP_NET_RAW). On a ping socket the kernel strips the IPv4 header from
// replies, fills the checksum and puts an identifier of its own choosing
// (unique among ping sockets) into every request; the client then expects
// that identifier in replies (socketIdentifier()).
//
// Threads: create, start, send and stop on the main thread, and destroy the
// client there. Name resolution and socket reads happen on worker threads of
// the client; every delegate call is made on the main run loop
// (platform::mainRunLoop()), which must outlive the client. The socket and
// the resolver are platform::kernel's (IcmpSocket, Resolver).

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::kernel {
class DescriptorWatch;
class IcmpSocket;
}  // namespace platform::kernel

namespace Sondex {

struct PingError {
  enum class Domain {
    network,  // host resolution: code hostNotFound or unknownHostError
    posix,    // an errno value
  };
  static constexpr int hostNotFound = 1;
  static constexpr int unknownHostError = 2;

  Domain domain = Domain::posix;
  int code = 0;
  // The resolver's error of a failed name lookup.
  std::optional<int> addressInfoError;

  std::string message() const;
};

class Ping;

// Every call is optional: the defaults do nothing.
class PingDelegate {
 public:
  virtual ~PingDelegate() = default;
  // The socket is open: requests may be sent. address: the socket address bytes.
  virtual void didStartWithAddress(Ping&, const std::vector<std::uint8_t>& /*address*/) {}
  // Resolution or the socket failed; the client has already stopped.
  virtual void didFailWithError(Ping&, const PingError&) {}
  virtual void didSendPacket(Ping&, const std::vector<std::uint8_t>& /*packet*/, std::uint16_t /*sequenceNumber*/) {}
  virtual void didFailToSendPacket(Ping&, const std::vector<std::uint8_t>& /*packet*/, std::uint16_t /*sequenceNumber*/,
                                   const PingError&) {}
  // A valid reply to one of this client's requests (the ICMP message, without an IPv4 header).
  virtual void didReceivePingResponsePacket(Ping&, const std::vector<std::uint8_t>& /*packet*/,
                                            std::uint16_t /*sequenceNumber*/) {}
  // Anything else that arrived on the socket, as received.
  virtual void didReceiveUnexpectedPacket(Ping&, const std::vector<std::uint8_t>& /*packet*/) {}
};

class Ping : public std::enable_shared_from_this<Ping> {
 public:
  // Which resolved address is acceptable.
  enum AddressStyle : std::int64_t { any = 0, icmpv4 = 1, icmpv6 = 2 };

  // A client in the idle state with a new random identifier.
  static std::shared_ptr<Ping> create(std::string hostName);
  ~Ping();
  Ping(const Ping&) = delete;
  Ping& operator=(const Ping&) = delete;

  const std::string& hostName() const { return hostName_; }
  // Held weakly.
  std::shared_ptr<PingDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<PingDelegate>& delegate) { delegate_ = delegate; }
  std::int64_t addressStyle() const { return addressStyle_; }
  void setAddressStyle(std::int64_t style) { addressStyle_ = style; }
  // The socket address in use: absent until resolution succeeds and after stop.
  const std::optional<std::vector<std::uint8_t>>& hostAddress() const { return hostAddress_; }
  void setHostAddress(std::optional<std::vector<std::uint8_t>> address) { hostAddress_ = std::move(address); }
  // The family of hostAddress (platform::kernel::ipv4Family or ipv6Family),
  // else unspecifiedFamily.
  std::uint8_t hostAddressFamily() const;
  std::uint16_t identifier() const { return identifier_; }
  // The identifier requests carry on the wire: identifier(), or the kernel's
  // choice while a ping socket is open.
  std::uint16_t socketIdentifier() const { return wireIdentifier_; }
  std::uint16_t nextSequenceNumber() const { return nextSequenceNumber_; }
  void setNextSequenceNumber(std::uint16_t number) { nextSequenceNumber_ = number; }
  bool nextSequenceNumberHasWrapped() const { return nextSequenceNumberHasWrapped_; }
  void setNextSequenceNumberHasWrapped(bool wrapped) { nextSequenceNumberHasWrapped_ = wrapped; }
  // States: resolving, open; neither means idle.
  bool isResolving() const { return resolution_ != nullptr; }
  bool isOpen() const { return socket_ != nullptr; }
  // True when the open socket is a raw socket (ping sockets were refused).
  bool usesRawSocket() const { return rawSocket_; }

  // Starts resolving the host name. Only in the idle state.
  void start();
  // Sends one echo request: the payload, or the default one (56 bytes).
  void sendPingWithData(const std::optional<std::vector<std::uint8_t>>& payload = std::nullopt);
  // Ends resolution, closes the socket, forgets the address; any state.
  void stop();

  // Offset of the ICMP message inside an IPv4 packet, or absent.
  static std::optional<std::size_t> icmpHeaderOffsetInIPv4Packet(const std::vector<std::uint8_t>& packet);
  // An echo message: 8-byte header (type, code 0, checksum, identifier,
  // nextSequenceNumber) and the payload; the checksum filled when asked.
  std::vector<std::uint8_t> pingPacketWithType(std::uint8_t type, const std::vector<std::uint8_t>& payload,
                                               bool requiresChecksum) const;
  // The default payload for a sequence number: "%28zd bottles of beer on the wall".
  static std::vector<std::uint8_t> defaultPayload(std::uint16_t sequenceNumber);
  // RFC 1071 Internet checksum, in network byte order as it lies in the packet.
  static std::uint16_t internetChecksum(const std::uint8_t* bytes, std::size_t length);

  bool validateSequenceNumber(std::uint16_t sequenceNumber) const;
  // Whether a received datagram is a reply to this client; on success the
  // IPv4 header (if any) is cut off and the sequence number handed out.
  bool validatePingResponsePacket(std::vector<std::uint8_t>& packet, std::uint16_t& sequenceNumber) const;
  bool validatePing4ResponsePacket(std::vector<std::uint8_t>& packet, std::uint16_t& sequenceNumber) const;
  bool validatePing6ResponsePacket(std::vector<std::uint8_t>& packet, std::uint16_t& sequenceNumber) const;

  // Steps of the client, run on the main thread (public for tests).
  // Resolution succeeded with these socket addresses, in the resolver's order.
  void hostResolutionDone(const std::vector<std::vector<std::uint8_t>>& addresses);
  // Resolution failed with the resolver's error.
  void didFailWithHostStreamError(int addressInfoError);
  void didFailWithError(const PingError& error);
  // One datagram arrived.
  void readData(std::vector<std::uint8_t> packet);

 private:
  struct Resolution;
  explicit Ping(std::string hostName);
  void startWithHostAddress();
  void stopHostResolution();
  void stopSocket();

  std::string hostName_;
  std::weak_ptr<PingDelegate> delegate_;
  std::int64_t addressStyle_ = any;
  std::optional<std::vector<std::uint8_t>> hostAddress_;
  std::uint16_t identifier_;
  // The identifier on the wire: the kernel's choice on a ping socket.
  std::uint16_t wireIdentifier_;
  std::uint16_t nextSequenceNumber_ = 0;
  bool nextSequenceNumberHasWrapped_ = false;
  std::shared_ptr<Resolution> resolution_;
  // Held by the reader's handler too, so the worker never reads a closed socket.
  std::shared_ptr<platform::kernel::IcmpSocket> socket_;
  bool rawSocket_ = false;
  std::unique_ptr<platform::kernel::DescriptorWatch> reader_;
};

}  // namespace Sondex
