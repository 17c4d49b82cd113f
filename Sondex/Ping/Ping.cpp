/*
 * Pings one host: it looks the name up on a detached thread, opens an ICMP socket for the first
 * address of an allowed family, sends an echo request per call, and sorts what comes back into
 * replies to its own requests and unexpected packets. The lookup thread and the socket reader only
 * post to the main run loop, where a result is dropped if its lookup or reader is no longer the
 * current one. Sending needs the address that start() obtains. A failed lookup, socket or read
 * stops the client before the delegate hears of it; a failed send is only reported.
 */
#include "Sondex/Ping/Ping.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>
#include <thread>
#include <type_traits>

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/kernel/io/DescriptorWatch.h"
#include "platform/kernel/net/IcmpSocket.h"
#include "platform/kernel/net/Resolver.h"

namespace Sondex {

namespace {

constexpr std::uint8_t kEchoRequest4 = 8;
constexpr std::uint8_t kEchoReply4 = 0;
constexpr std::uint8_t kEchoRequest6 = 128;
constexpr std::uint8_t kEchoReply6 = 129;
// The protocol number of ICMP in an IPv4 header.
constexpr std::uint8_t kIcmpProtocol = 1;
constexpr const char* kCategory = "Sondex/ping";

using platform::kernel::ipv4Family;
using platform::kernel::ipv6Family;

// Reads a big-endian number: the bytes 0x12 0x34 give 0x1234. The caller must have checked that
// offset + 1 lies inside the packet.
std::uint16_t read16(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

std::uint16_t randomIdentifier() {
  std::random_device device;
  return static_cast<std::uint16_t>(device() & 0xffff);
}

}  // namespace

std::string PingError::message() const {
  if (domain == Domain::posix) return std::strerror(code);
  std::string text = code == hostNotFound ? "host not found" : "unknown host error";
  if (addressInfoError) text += ": " + platform::kernel::resolverErrorText(*addressInfoError);
  return text;
}

// A running name lookup. The worker posts its result only while the lookup
// has not been cancelled; stop() cancels it under the same lock, so nothing
// is posted once stop() has returned.
struct Ping::Resolution {
  std::mutex mutex;
  bool cancelled = false;
};

// Shared ownership is required: start() takes weak references to the client, and
// didFailWithError() calls shared_from_this().
std::shared_ptr<Ping> Ping::create(std::string hostName) {
  return std::shared_ptr<Ping>(new Ping(std::move(hostName)));
}

Ping::Ping(std::string hostName)
    : hostName_(std::move(hostName)), identifier_(randomIdentifier()), wireIdentifier_(identifier_) {}

Ping::~Ping() { stop(); }

// The unspecified family stands for "no address yet", so callers need only test for the two
// families they handle.
std::uint8_t Ping::hostAddressFamily() const {
  if (!hostAddress_) return platform::kernel::unspecifiedFamily;
  return static_cast<std::uint8_t>(platform::kernel::socketAddressFamily(*hostAddress_));
}

void Ping::start() {
  // The address stays set until stop(), so a client that has resolved its host must be stopped
  // before it can start again.
  if (resolution_ || socket_ || hostAddress_) {
    platform::logWarning(kCategory, "start ignored: the client for {} is not idle", hostName_);
    return;
  }
  auto resolution = std::make_shared<Resolution>();
  resolution_ = resolution;
  std::weak_ptr<Ping> weak = weak_from_this();
  platform::RunLoop* loop = &platform::mainRunLoop();
  try {
    // The worker gets a copy of the name and a weak reference, so a slow lookup neither keeps the
    // client alive nor reads its fields.
    std::thread([resolution, weak, loop, host = hostName_] {
      platform::kernel::HostAddresses found = platform::kernel::resolveHost(host);
      // Locked only after the lookup, so stop() may wait for a post but not for name resolution.
      std::lock_guard lock(resolution->mutex);
      if (resolution->cancelled) return;
      loop->post([weak, resolution, found = std::move(found)] {
        auto self = weak.lock();
        // Cancelling cannot recall a result that is already queued. Comparing the lookup objects
        // drops it, even if a new start() has begun another lookup meanwhile.
        if (!self || self->resolution_ != resolution) return;
        if (found.error != 0) {
          self->didFailWithHostStreamError(found.error);
        } else {
          self->hostResolutionDone(found.addresses);
        }
      });
    }).detach();
  } catch (const std::system_error& error) {
    resolution_.reset();
    errno = error.code().value();
    didFailWithHostStreamError(platform::kernel::resolverSystemError);
  }
}

// Takes the first address, in the resolver's order, whose family the style allows: with icmpv6, an
// IPv4 address ahead of an IPv6 one is passed over. A lookup that yields only excluded families
// ends as hostNotFound.
void Ping::hostResolutionDone(const std::vector<std::vector<std::uint8_t>>& addresses) {
  for (const auto& address : addresses) {
    int family = platform::kernel::socketAddressFamily(address);
    if ((family == ipv6Family && addressStyle_ != icmpv4) || (family == ipv4Family && addressStyle_ != icmpv6)) {
      hostAddress_ = address;
      break;
    }
  }
  stopHostResolution();
  if (hostAddress_) {
    startWithHostAddress();
  } else {
    didFailWithError({PingError::Domain::network, PingError::hostNotFound, std::nullopt});
  }
}

// The socket and reader stay local until the reader runs, so the failure paths leave no half-open
// members behind.
void Ping::startWithHostAddress() {
  int family = hostAddressFamily();
  if (family != ipv4Family && family != ipv6Family) {
    didFailWithError({PingError::Domain::posix, EPROTONOSUPPORT, std::nullopt});
    return;
  }
  auto socket = std::make_shared<platform::kernel::IcmpSocket>(family);
  if (!socket->isOpen()) {
    didFailWithError({PingError::Domain::posix, socket->error(), std::nullopt});
    return;
  }
  // A socket may have an identifier of its own. Replies are then matched against that one,
  // although requests are still built with identifier_.
  wireIdentifier_ = socket->kernelIdentifier().value_or(identifier_);

  // Each datagram goes to the main run loop; a failed read ends the reader.
  auto reader = std::make_unique<platform::kernel::DescriptorWatch>();
  std::weak_ptr<Ping> weak = weak_from_this();
  platform::RunLoop* loop = &platform::mainRunLoop();
  // Serves only as a token to compare with reader_ and is not dereferenced.
  platform::kernel::DescriptorWatch* session = reader.get();
  // The handler shares the socket, which keeps the descriptor open while it may still read.
  // Datagrams can arrive before reader_ is set below, but hostResolutionDone() runs on the main
  // run loop, so their posted calls come after this one.
  bool started = reader->start(socket->fd(), kCategory, [weak, loop, session, socket] {
    auto datagram = socket->receive();
    if (!datagram) return platform::kernel::DescriptorWatch::Next::keepWatching;
    const int error = datagram->error;
    loop->post([weak, session, error, packet = std::move(datagram->bytes)]() mutable {
      auto self = weak.lock();
      if (!self || self->reader_.get() != session) return;
      if (error != 0) {
        self->didFailWithError({PingError::Domain::posix, error, std::nullopt});
      } else {
        self->readData(std::move(packet));
      }
    });
    return error != 0 ? platform::kernel::DescriptorWatch::Next::stop
                      : platform::kernel::DescriptorWatch::Next::keepWatching;
  });
  if (!started) {
    didFailWithError({PingError::Domain::posix, reader->error(), std::nullopt});
    return;
  }
  socket_ = std::move(socket);
  rawSocket_ = socket_->isRaw();
  reader_ = std::move(reader);
  // Comes last, so the delegate can already send its first ping from this call.
  if (auto delegate = this->delegate()) delegate->didStartWithAddress(*this, *hostAddress_);
}

// The number is padded to 28 characters and the text adds 28, giving 56 bytes, or 64 with the ICMP
// header. Sequence 0 gives 99, 99 gives 0, and 100 gives 99 again.
std::vector<std::uint8_t> Ping::defaultPayload(std::uint16_t sequenceNumber) {
  char text[64];
  int length = std::snprintf(text, sizeof text, "%28zd bottles of beer on the wall",
                             static_cast<std::make_signed_t<std::size_t>>(99 - (sequenceNumber % 100)));
  return std::vector<std::uint8_t>(text, text + length);
}

// Sums 16-bit words in memory order; storing the result the same way gives the right bytes on
// either byte order. For 08 00 00 00 12 34 00 01 the stored checksum is E5 CA. An odd last byte is
// padded with a zero byte.
std::uint16_t Ping::internetChecksum(const std::uint8_t* bytes, std::size_t length) {
  std::uint32_t sum = 0;
  std::size_t i = 0;
  for (; i + 1 < length; i += 2) {
    std::uint16_t word;
    std::memcpy(&word, bytes + i, 2);
    sum += word;
  }
  if (i < length) {
    std::uint16_t word = 0;
    std::memcpy(&word, bytes + i, 1);
    sum += word;
  }
  // The first fold can itself carry, hence the second: 0x1ffff becomes 0x10000, then 0x10001, and
  // the cast keeps the low 16 bits of the complement, 0xfffe.
  sum = (sum >> 16) + (sum & 0xffff);
  sum += sum >> 16;
  return static_cast<std::uint16_t>(~sum);
}

// Identifier and sequence number are written big-endian. The checksum must come last, while its
// own field is still zero; for ICMPv6 it stays zero because the kernel fills it in.
std::vector<std::uint8_t> Ping::pingPacketWithType(std::uint8_t type, const std::vector<std::uint8_t>& payload,
                                                   bool requiresChecksum) const {
  std::vector<std::uint8_t> packet(8 + payload.size());
  packet[0] = type;
  packet[1] = 0;
  packet[4] = static_cast<std::uint8_t>(identifier_ >> 8);
  packet[5] = static_cast<std::uint8_t>(identifier_);
  packet[6] = static_cast<std::uint8_t>(nextSequenceNumber_ >> 8);
  packet[7] = static_cast<std::uint8_t>(nextSequenceNumber_);
  std::copy(payload.begin(), payload.end(), packet.begin() + 8);
  if (requiresChecksum) {
    std::uint16_t checksum = internetChecksum(packet.data(), packet.size());
    std::memcpy(packet.data() + 2, &checksum, 2);
  }
  return packet;
}

// An absent payload selects the default text, while an empty one sends the bare 8-byte header. A
// failed attempt uses up its sequence number too.
void Ping::sendPingWithData(const std::optional<std::vector<std::uint8_t>>& payload) {
  int family = hostAddressFamily();
  if (family != ipv4Family && family != ipv6Family) {
    platform::logWarning(kCategory, "send ignored: no address for {} yet", hostName_);
    return;
  }
  std::vector<std::uint8_t> packet =
      family == ipv4Family
          ? pingPacketWithType(kEchoRequest4, payload ? *payload : defaultPayload(nextSequenceNumber_), true)
          : pingPacketWithType(kEchoRequest6, payload ? *payload : defaultPayload(nextSequenceNumber_), false);
  long sent = -1;
  int error = 0;
  if (socket_) {
    sent = socket_->send(packet, *hostAddress_, &error);
  } else {
    error = EBADF;
  }
  std::uint16_t sequenceNumber = nextSequenceNumber_;
  if (auto delegate = this->delegate()) {
    // A partial send counts as a failure; ENOBUFS is reported when the socket gave no error code.
    if (sent > 0 && static_cast<std::size_t>(sent) == packet.size()) {
      delegate->didSendPacket(*this, packet, sequenceNumber);
    } else {
      delegate->didFailToSendPacket(*this, packet, sequenceNumber,
                                    {PingError::Domain::posix, error != 0 ? error : ENOBUFS, std::nullopt});
    }
  }
  nextSequenceNumber_ = static_cast<std::uint16_t>(nextSequenceNumber_ + 1);
  // Going from 65535 to 0 switches validateSequenceNumber() to its window test for good.
  if (nextSequenceNumber_ == 0) nextSequenceNumberHasWrapped_ = true;
}

std::optional<std::size_t> Ping::icmpHeaderOffsetInIPv4Packet(const std::vector<std::uint8_t>& packet) {
  // 28 bytes are the smallest IPv4 header (20) plus the ICMP header (8). The low half of the first
  // byte counts 4-byte words: 0x45 means a 20-byte header, 0x46 means 24 and so needs at least 32
  // bytes.
  if (packet.size() < 28) return std::nullopt;
  if ((packet[0] & 0xf0) != 0x40 || packet[9] != kIcmpProtocol) return std::nullopt;
  std::size_t headerLength = static_cast<std::size_t>(packet[0] & 0x0f) * 4;
  if (packet.size() < headerLength + 8) return std::nullopt;
  return headerLength;
}

bool Ping::validateSequenceNumber(std::uint16_t sequenceNumber) const {
  if (nextSequenceNumberHasWrapped_) {
    // The cast makes the distance wrap: with 5 next, 65530 is 11 back and passes, while 5000 gives
    // 60541 and fails. Without it, 5 - 5000 would be negative and pass.
    return static_cast<std::uint16_t>(nextSequenceNumber_ - sequenceNumber) < 120;
  }
  return sequenceNumber < nextSequenceNumber_;
}

// A valid packet loses its IPv4 header, so the delegate sees the ICMP message from its first byte;
// an invalid one is left as it arrived.
bool Ping::validatePing4ResponsePacket(std::vector<std::uint8_t>& packet, std::uint16_t& sequenceNumber) const {
  // A raw socket delivers the IPv4 header; a ping socket only the ICMP
  // message, whose first byte (type 0) can never pass for an IPv4 header.
  auto offset = icmpHeaderOffsetInIPv4Packet(packet);
  if (!offset && !rawSocket_ && packet.size() >= 8) offset = 0;
  if (!offset) return false;
  std::uint8_t* icmp = packet.data() + *offset;
  std::size_t length = packet.size() - *offset;
  std::uint16_t received;
  std::memcpy(&received, icmp + 2, 2);
  // The checksum was computed over a zero field, so the field is cleared for the sum and then
  // restored.
  std::memset(icmp + 2, 0, 2);
  std::uint16_t computed = internetChecksum(icmp, length);
  std::memcpy(icmp + 2, &received, 2);
  std::uint16_t sequence = read16(packet, *offset + 6);
  // A raw socket also sees ICMP traffic of other programs, which the type and identifier tests
  // sort out.
  bool valid = received == computed && icmp[0] == kEchoReply4 && icmp[1] == 0 &&
               read16(packet, *offset + 4) == wireIdentifier_ && validateSequenceNumber(sequence);
  if (valid) {
    packet.erase(packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(*offset));
    sequenceNumber = sequence;
  }
  return valid;
}

bool Ping::validatePing6ResponsePacket(std::vector<std::uint8_t>& packet, std::uint16_t& sequenceNumber) const {
  // No checksum test is needed, as the kernel verifies it for ICMPv6, and no header is skipped, as
  // IPv6 sockets deliver the message alone.
  if (packet.size() < 8 || packet[0] != kEchoReply6 || packet[1] != 0) return false;
  std::uint16_t sequence = read16(packet, 6);
  if (read16(packet, 4) != wireIdentifier_ || !validateSequenceNumber(sequence)) return false;
  sequenceNumber = sequence;
  return true;
}

bool Ping::validatePingResponsePacket(std::vector<std::uint8_t>& packet, std::uint16_t& sequenceNumber) const {
  switch (hostAddressFamily()) {
    case ipv4Family:
      return validatePing4ResponsePacket(packet, sequenceNumber);
    case ipv6Family:
      return validatePing6ResponsePacket(packet, sequenceNumber);
    default:
      return false;
  }
}

// Takes the packet by value because validation may cut off its IPv4 header.
void Ping::readData(std::vector<std::uint8_t> packet) {
  std::uint16_t sequenceNumber = 0;
  bool valid = validatePingResponsePacket(packet, sequenceNumber);
  auto delegate = this->delegate();
  if (!delegate) return;
  if (valid) {
    delegate->didReceivePingResponsePacket(*this, packet, sequenceNumber);
  } else {
    delegate->didReceiveUnexpectedPacket(*this, packet);
  }
}

void Ping::stopHostResolution() {
  if (!resolution_) return;
  {
    // The inner scope releases the lock before the reset below, which may destroy the mutex.
    std::lock_guard lock(resolution_->mutex);
    resolution_->cancelled = true;
  }
  resolution_.reset();
}

void Ping::stopSocket() {
  // The reader goes before the socket it watches. With reader_ empty, datagrams still queued on
  // the main run loop are dropped.
  reader_.reset();
  socket_.reset();
  rawSocket_ = false;
}

// Clearing the address makes the client idle, so start() is accepted again; the identifier and
// sequence number carry on. Stopping twice does no harm.
void Ping::stop() {
  stopHostResolution();
  stopSocket();
  hostAddress_.reset();
}

void Ping::didFailWithError(const PingError& error) {
  // The delegate may drop its last reference to the client in the call.
  auto keep = shared_from_this();
  // Stopping first leaves the client idle, so the delegate can call start() again from its
  // callback.
  stop();
  if (auto delegate = this->delegate()) delegate->didFailWithError(*this, error);
}

void Ping::didFailWithHostStreamError(int addressInfoError) {
  didFailWithError({PingError::Domain::network, PingError::unknownHostError, addressInfoError});
}

}  // namespace Sondex
