#include "Sondex/Ping/Ping.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"

namespace Sondex {

namespace {

constexpr std::uint8_t kEchoRequest4 = 8;
constexpr std::uint8_t kEchoReply4 = 0;
constexpr std::uint8_t kEchoRequest6 = 128;
constexpr std::uint8_t kEchoReply6 = 129;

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
  if (addressInfoError) text += std::string(": ") + ::gai_strerror(*addressInfoError);
  return text;
}

// A running name lookup. The worker posts its result only while the lookup
// has not been cancelled; stop() cancels it under the same lock, so nothing
// is posted once stop() has returned.
struct Ping::Resolution {
  std::mutex mutex;
  bool cancelled = false;
};

// The thread that waits for datagrams on the socket and hands them to the
// main run loop. Destroying it wakes and joins the thread.
struct Ping::Reader {
  int wake = -1;
  std::thread thread;
  ~Reader() {
    if (thread.joinable()) {
      std::uint64_t one = 1;
      [[maybe_unused]] ssize_t ignored = ::write(wake, &one, sizeof one);
      thread.join();
    }
    if (wake >= 0) ::close(wake);
  }
};

std::shared_ptr<Ping> Ping::create(std::string hostName) {
  return std::shared_ptr<Ping>(new Ping(std::move(hostName)));
}

Ping::Ping(std::string hostName)
    : hostName_(std::move(hostName)), identifier_(randomIdentifier()), wireIdentifier_(identifier_) {}

Ping::~Ping() { stop(); }

std::uint8_t Ping::hostAddressFamily() const {
  if (!hostAddress_ || hostAddress_->size() < 16) return AF_UNSPEC;
  sa_family_t family;
  std::memcpy(&family, hostAddress_->data(), sizeof family);
  return static_cast<std::uint8_t>(family);
}

void Ping::start() {
  if (resolution_ || socket_ >= 0 || hostAddress_) {
    platform::logWarning("ping", "start ignored: the client for {} is not idle", hostName_);
    return;
  }
  auto resolution = std::make_shared<Resolution>();
  resolution_ = resolution;
  std::weak_ptr<Ping> weak = weak_from_this();
  platform::RunLoop* loop = &platform::mainRunLoop();
  try {
    std::thread([resolution, weak, loop, host = hostName_] {
      addrinfo hints{};
      hints.ai_family = AF_UNSPEC;
      hints.ai_socktype = SOCK_DGRAM;  // one entry per address
      addrinfo* list = nullptr;
      int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
      std::vector<std::vector<std::uint8_t>> addresses;
      for (addrinfo* entry = result == 0 ? list : nullptr; entry; entry = entry->ai_next) {
        auto* bytes = reinterpret_cast<const std::uint8_t*>(entry->ai_addr);
        addresses.emplace_back(bytes, bytes + entry->ai_addrlen);
      }
      if (list) ::freeaddrinfo(list);
      std::lock_guard lock(resolution->mutex);
      if (resolution->cancelled) return;
      loop->post([weak, resolution, result, addresses = std::move(addresses)] {
        auto self = weak.lock();
        if (!self || self->resolution_ != resolution) return;
        if (result != 0) {
          self->didFailWithHostStreamError(result);
        } else {
          self->hostResolutionDone(addresses);
        }
      });
    }).detach();
  } catch (const std::system_error& error) {
    resolution_.reset();
    errno = error.code().value();
    didFailWithHostStreamError(EAI_SYSTEM);
  }
}

void Ping::hostResolutionDone(const std::vector<std::vector<std::uint8_t>>& addresses) {
  for (const auto& address : addresses) {
    if (address.size() < 16) continue;
    sa_family_t family;
    std::memcpy(&family, address.data(), sizeof family);
    if ((family == AF_INET6 && addressStyle_ != icmpv4) || (family == AF_INET && addressStyle_ != icmpv6)) {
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

void Ping::startWithHostAddress() {
  int family = hostAddressFamily();
  if (family != AF_INET && family != AF_INET6) {
    didFailWithError({PingError::Domain::posix, EPROTONOSUPPORT, std::nullopt});
    return;
  }
  int protocol = family == AF_INET ? int{IPPROTO_ICMP} : int{IPPROTO_ICMPV6};
  int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, protocol);
  int error = fd < 0 ? errno : 0;
  bool raw = false;
  if (fd < 0 && (error == EACCES || error == EPERM)) {
    // Ping sockets are not open to this user (net.ipv4.ping_group_range).
    fd = ::socket(family, SOCK_RAW | SOCK_CLOEXEC, protocol);
    raw = fd >= 0;
  }
  if (fd < 0) {
    didFailWithError({PingError::Domain::posix, error, std::nullopt});
    return;
  }

  wireIdentifier_ = identifier_;
  if (!raw) {
    // The kernel gives every ping socket an echo identifier of its own (its
    // bound "port") and sends and receives with it; binding to port 0 makes
    // it choose one no other ping socket uses, so no reply goes astray.
    sockaddr_storage local{};
    socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    local.ss_family = static_cast<sa_family_t>(family);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), length) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
      wireIdentifier_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&local)->sin_port
                                                : reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
    }
  }

  auto reader = std::make_unique<Reader>();
  reader->wake = ::eventfd(0, EFD_CLOEXEC);
  if (reader->wake < 0) {
    int wakeError = errno;
    ::close(fd);
    didFailWithError({PingError::Domain::posix, wakeError, std::nullopt});
    return;
  }
  socket_ = fd;
  rawSocket_ = raw;
  std::weak_ptr<Ping> weak = weak_from_this();
  platform::RunLoop* loop = &platform::mainRunLoop();
  Reader* session = reader.get();
  int wake = reader->wake;
  try {
    reader->thread = std::thread([weak, loop, session, fd, wake] {
      std::vector<std::uint8_t> buffer(65535);
      while (true) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
          if (errno == EINTR) continue;
          return;
        }
        if (fds[1].revents) return;
        sockaddr_storage sender{};
        socklen_t senderLength = sizeof sender;
        ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender),
                               &senderLength);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        int error = n < 0 ? (errno != 0 ? errno : EPIPE) : (n == 0 ? EPIPE : 0);
        std::vector<std::uint8_t> packet;
        if (n > 0) packet.assign(buffer.begin(), buffer.begin() + n);
        loop->post([weak, session, error, packet = std::move(packet)]() mutable {
          auto self = weak.lock();
          if (!self || self->reader_.get() != session) return;
          if (error != 0) {
            self->didFailWithError({PingError::Domain::posix, error, std::nullopt});
          } else {
            self->readData(std::move(packet));
          }
        });
        if (error != 0) return;
      }
    });
  } catch (const std::system_error& failure) {
    socket_ = -1;
    ::close(fd);
    didFailWithError({PingError::Domain::posix, failure.code().value(), std::nullopt});
    return;
  }
  reader_ = std::move(reader);
  if (auto delegate = this->delegate()) delegate->didStartWithAddress(*this, *hostAddress_);
}

std::vector<std::uint8_t> Ping::defaultPayload(std::uint16_t sequenceNumber) {
  char text[64];
  int length = std::snprintf(text, sizeof text, "%28zd bottles of beer on the wall",
                             static_cast<ssize_t>(99 - (sequenceNumber % 100)));
  return std::vector<std::uint8_t>(text, text + length);
}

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
  sum = (sum >> 16) + (sum & 0xffff);
  sum += sum >> 16;
  return static_cast<std::uint16_t>(~sum);
}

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

void Ping::sendPingWithData(const std::optional<std::vector<std::uint8_t>>& payload) {
  int family = hostAddressFamily();
  if (family != AF_INET && family != AF_INET6) {
    platform::logWarning("ping", "send ignored: no address for {} yet", hostName_);
    return;
  }
  std::vector<std::uint8_t> packet =
      family == AF_INET
          ? pingPacketWithType(kEchoRequest4, payload ? *payload : defaultPayload(nextSequenceNumber_), true)
          : pingPacketWithType(kEchoRequest6, payload ? *payload : defaultPayload(nextSequenceNumber_), false);
  ssize_t sent = -1;
  int error = 0;
  if (socket_ >= 0) {
    sent = ::sendto(socket_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(hostAddress_->data()),
                    static_cast<socklen_t>(hostAddress_->size()));
    if (sent < 0) error = errno;
  } else {
    error = EBADF;
  }
  std::uint16_t sequenceNumber = nextSequenceNumber_;
  if (auto delegate = this->delegate()) {
    if (sent > 0 && static_cast<std::size_t>(sent) == packet.size()) {
      delegate->didSendPacket(*this, packet, sequenceNumber);
    } else {
      delegate->didFailToSendPacket(*this, packet, sequenceNumber,
                                    {PingError::Domain::posix, error != 0 ? error : ENOBUFS, std::nullopt});
    }
  }
  nextSequenceNumber_ = static_cast<std::uint16_t>(nextSequenceNumber_ + 1);
  if (nextSequenceNumber_ == 0) nextSequenceNumberHasWrapped_ = true;
}

std::optional<std::size_t> Ping::icmpHeaderOffsetInIPv4Packet(const std::vector<std::uint8_t>& packet) {
  if (packet.size() < 28) return std::nullopt;
  if ((packet[0] & 0xf0) != 0x40 || packet[9] != IPPROTO_ICMP) return std::nullopt;
  std::size_t headerLength = static_cast<std::size_t>(packet[0] & 0x0f) * 4;
  if (packet.size() < headerLength + 8) return std::nullopt;
  return headerLength;
}

bool Ping::validateSequenceNumber(std::uint16_t sequenceNumber) const {
  if (nextSequenceNumberHasWrapped_) {
    return static_cast<std::uint16_t>(nextSequenceNumber_ - sequenceNumber) < 120;
  }
  return sequenceNumber < nextSequenceNumber_;
}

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
  std::memset(icmp + 2, 0, 2);
  std::uint16_t computed = internetChecksum(icmp, length);
  std::memcpy(icmp + 2, &received, 2);
  std::uint16_t sequence = read16(packet, *offset + 6);
  bool valid = received == computed && icmp[0] == kEchoReply4 && icmp[1] == 0 &&
               read16(packet, *offset + 4) == wireIdentifier_ && validateSequenceNumber(sequence);
  if (valid) {
    packet.erase(packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(*offset));
    sequenceNumber = sequence;
  }
  return valid;
}

bool Ping::validatePing6ResponsePacket(std::vector<std::uint8_t>& packet, std::uint16_t& sequenceNumber) const {
  if (packet.size() < 8 || packet[0] != kEchoReply6 || packet[1] != 0) return false;
  std::uint16_t sequence = read16(packet, 6);
  if (read16(packet, 4) != wireIdentifier_ || !validateSequenceNumber(sequence)) return false;
  sequenceNumber = sequence;
  return true;
}

bool Ping::validatePingResponsePacket(std::vector<std::uint8_t>& packet, std::uint16_t& sequenceNumber) const {
  switch (hostAddressFamily()) {
    case AF_INET:
      return validatePing4ResponsePacket(packet, sequenceNumber);
    case AF_INET6:
      return validatePing6ResponsePacket(packet, sequenceNumber);
    default:
      return false;
  }
}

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
    std::lock_guard lock(resolution_->mutex);
    resolution_->cancelled = true;
  }
  resolution_.reset();
}

void Ping::stopSocket() {
  reader_.reset();
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  rawSocket_ = false;
}

void Ping::stop() {
  stopHostResolution();
  stopSocket();
  hostAddress_.reset();
}

void Ping::didFailWithError(const PingError& error) {
  // The delegate may drop its last reference to the client in the call.
  auto keep = shared_from_this();
  stop();
  if (auto delegate = this->delegate()) delegate->didFailWithError(*this, error);
}

void Ping::didFailWithHostStreamError(int addressInfoError) {
  didFailWithError({PingError::Domain::network, PingError::unknownHostError, addressInfoError});
}

}  // namespace Sondex
