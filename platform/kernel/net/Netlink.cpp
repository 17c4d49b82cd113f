/*
 * Exchanges netlink messages with the kernel and finds the attributes inside them. dump() collects
 * a multi-part answer until it is whole, requestEach() sends a batch and pairs answers with
 * requests by sequence number, and drain() and receiveOnce() hand on messages as they arrive.
 * Except in requestEach(), datagrams pass through receive() into one shared buffer, so a message
 * is valid only while its handler runs. Attributes stores pointers into a message, which has to
 * outlive it.
 */
#include "platform/kernel/net/Netlink.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace platform::kernel {

namespace {
// Large enough for any datagram the kernel sends on a dump (it uses at most
// 32 KiB per datagram).
constexpr size_t kBufferSize = 64 * 1024;
// When this many dumps in a row were interrupted, dump() gives up with EAGAIN.
constexpr int kDumpAttempts = 4;
}  // namespace

NetlinkSocket::NetlinkSocket(int protocol, std::uint32_t groups, bool nonBlocking) {
  int type = SOCK_RAW | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0);
  fd_ = ::socket(AF_NETLINK, type, protocol);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = groups;
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // Saved before close(), which may change errno. Setting fd_ back to -1 marks the socket as not
    // open for the other methods and keeps the destructor from closing it twice.
    error_ = errno;
    ::close(fd_);
    fd_ = -1;
    return;
  }
  // Dump answers only carry what they were asked for.
  int one = 1;
  ::setsockopt(fd_, SOL_NETLINK, NETLINK_GET_STRICT_CHK, &one, sizeof one);
  buffer_.resize(kBufferSize);
}

NetlinkSocket::~NetlinkSocket() {
  if (fd_ >= 0) ::close(fd_);
}

// Returns the byte count of one datagram in buffer_, 0 when a non-blocking socket has nothing
// waiting, or -1 with error_ set. A datagram that did not fit fails with EMSGSIZE, because its
// last message would be cut.
ssize_t NetlinkSocket::receive() {
  for (;;) {
    sockaddr_nl from{};
    iovec io{buffer_.data(), buffer_.size()};
    msghdr header{};
    header.msg_name = &from;
    header.msg_namelen = sizeof from;
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    ssize_t n = ::recvmsg(fd_, &header, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      error_ = errno;
      return -1;
    }
    if (header.msg_flags & MSG_TRUNC) {
      error_ = EMSGSIZE;
      return -1;
    }
    if (from.nl_pid != 0) continue;  // not from the kernel
    return n;
  }
}

// request is the head of a longer message: nlmsg_len bytes are sent from its address, so the
// caller sets length, type and body. Flags, sequence number and port id are overwritten here.
bool NetlinkSocket::dump(nlmsghdr& request, const MessageHandler& onMessage) {
  if (fd_ < 0) return false;
  for (int attempt = 0; attempt < kDumpAttempts; ++attempt) {
    request.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    // A new number for each attempt tells its answer from what a call that failed midway left in
    // the queue.
    request.nlmsg_seq = ++sequence_;
    request.nlmsg_pid = 0;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent;
    do {
      sent = ::sendto(fd_, &request, request.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
      error_ = errno;
      return false;
    }
    // The answer is kept until the dump is complete, so that the handler
    // never sees a torn dump (one that is repeated).
    answer_.clear();
    bool done = false;
    bool interrupted = false;
    while (!done) {
      ssize_t n = receive();
      if (n < 0) return false;
      if (n == 0) {  // a non-blocking socket with the answer not there yet
        error_ = EAGAIN;
        return false;
      }
      int length = static_cast<int>(n);
      for (auto* message = reinterpret_cast<const nlmsghdr*>(buffer_.data()); NLMSG_OK(message, length);
           message = NLMSG_NEXT(message, length)) {
        if (message->nlmsg_seq != request.nlmsg_seq) continue;  // a late answer to an earlier request
        // The kernel sets this flag when the table changed during the dump. Reading still goes on
        // to the end, so that the next attempt does not begin amid the old answer.
        if (message->nlmsg_flags & NLM_F_DUMP_INTR) interrupted = true;
        if (message->nlmsg_type == NLMSG_DONE) {
          done = true;
          break;
        }
        if (message->nlmsg_type == NLMSG_ERROR) {
          if (message->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) {
            error_ = EPROTO;
            return false;
          }
          const auto* failure = static_cast<const nlmsgerr*>(NLMSG_DATA(message));
          // An error of 0 is an acknowledgement and ends the dump as NLMSG_DONE does.
          if (failure->error == 0) {
            done = true;
            break;
          }
          // The kernel sends negative errno values: -EPERM is stored as EPERM.
          error_ = -failure->error;
          return false;
        }
        const auto* bytes = reinterpret_cast<const char*>(message);
        answer_.insert(answer_.end(), bytes, bytes + message->nlmsg_len);
        // NLMSG_NEXT steps by aligned lengths, so each message is padded: one of 30 bytes takes up
        // 32.
        answer_.resize(NLMSG_ALIGN(answer_.size()), 0);
      }
    }
    if (interrupted) continue;
    int length = static_cast<int>(answer_.size());
    for (auto* message = reinterpret_cast<const nlmsghdr*>(answer_.data()); NLMSG_OK(message, length);
         message = NLMSG_NEXT(message, length)) {
      onMessage(*message);
    }
    return true;
  }
  error_ = EAGAIN;
  return false;
}

// requests holds messages back to back, each starting at an aligned offset. They get consecutive
// sequence numbers, so the number of an answer minus first is the position of its request. True
// means each request was answered once; on false, onAnswer may already have been called for some.
bool NetlinkSocket::requestEach(std::span<char> requests, std::size_t answerSize, const AnswerHandler& onAnswer) {
  if (fd_ < 0) return false;
  const std::uint32_t first = sequence_ + 1;
  std::size_t count = 0;
  for (std::size_t offset = 0; offset + NLMSG_HDRLEN <= requests.size();) {
    auto* request = reinterpret_cast<nlmsghdr*>(requests.data() + offset);
    if (request->nlmsg_len < NLMSG_HDRLEN || offset + request->nlmsg_len > requests.size()) break;
    request->nlmsg_flags = NLM_F_REQUEST;
    request->nlmsg_seq = ++sequence_;
    request->nlmsg_pid = 0;
    offset += NLMSG_ALIGN(request->nlmsg_len);
    ++count;
  }
  if (count == 0) return true;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  ssize_t sent;
  do {
    sent = ::sendto(fd_, requests.data(), requests.size(), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) {
    error_ = errno;
    return false;
  }

  // Every answer is a datagram of its own: they are taken many at a time.
  constexpr std::size_t kSlots = 64;
  // Room for one round only, reused by the next: 200 requests with an answerSize of 4096 need 64 *
  // 4096 = 262144 bytes.
  if (answers_.size() < std::min(kSlots, count) * answerSize) answers_.resize(std::min(kSlots, count) * answerSize);
  std::array<sockaddr_nl, kSlots> from{};
  std::array<iovec, kSlots> io{};
  std::array<mmsghdr, kSlots> headers{};
  std::vector<bool> answered(count, false);
  std::size_t left = count;
  while (left > 0) {
    const std::size_t slots = std::min(kSlots, left);
    for (std::size_t i = 0; i < slots; ++i) {
      io[i] = {answers_.data() + i * answerSize, answerSize};
      headers[i] = {};
      headers[i].msg_hdr.msg_name = &from[i];
      headers[i].msg_hdr.msg_namelen = sizeof from[i];
      headers[i].msg_hdr.msg_iov = &io[i];
      headers[i].msg_hdr.msg_iovlen = 1;
    }
    // Not waiting relies on the kernel having queued its answers by the time sendto() returns.
    int received = ::recvmmsg(fd_, headers.data(), static_cast<unsigned>(slots), MSG_DONTWAIT, nullptr);
    if (received < 0) {
      if (errno == EINTR) continue;
      // Nothing more queued: the missing answers were dropped (or the
      // socket's buffer overflowed: ENOBUFS).
      error_ = errno == EAGAIN || errno == EWOULDBLOCK ? ENOBUFS : errno;
      return false;
    }
    for (int i = 0; i < received; ++i) {
      if (headers[i].msg_hdr.msg_flags & MSG_TRUNC) {
        error_ = EMSGSIZE;
        return false;
      }
      if (from[i].nl_pid != 0) continue;  // not from the kernel
      int length = static_cast<int>(headers[i].msg_len);
      for (auto* message = reinterpret_cast<const nlmsghdr*>(answers_.data() + i * answerSize);
           NLMSG_OK(message, length); message = NLMSG_NEXT(message, length)) {
        // An answer to an earlier batch, or a second one to a request, is not counted.
        std::uint32_t index = message->nlmsg_seq - first;
        // The subtraction is unsigned, so older numbers wrap round to large ones: with first 10,
        // number 9 gives 4294967295, which is not below count.
        if (index >= count || answered[index]) continue;
        answered[index] = true;
        --left;
        // An NLMSG_ERROR message counts as an answer too, so the handler has to look at the type.
        onAnswer(index, *message);
      }
    }
  }
  return true;
}

// Takes a single datagram, waiting for it if the socket blocks. With nothing queued on a
// non-blocking socket the result is Drained and the handler is not called.
NetlinkSocket::DrainResult NetlinkSocket::receiveOnce(const MessageHandler& onMessage) {
  ssize_t n = receive();
  if (n < 0) return error_ == ENOBUFS ? DrainResult::Overflow : DrainResult::Failed;
  int length = static_cast<int>(n);
  for (auto* message = reinterpret_cast<const nlmsghdr*>(buffer_.data()); NLMSG_OK(message, length);
       message = NLMSG_NEXT(message, length)) {
    if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) continue;
    onMessage(*message);
  }
  return DrainResult::Drained;
}

// Ends only when receive() returns 0, so it needs a non-blocking socket. Overflow tells the caller
// that messages were lost, although those that arrived were handled.
NetlinkSocket::DrainResult NetlinkSocket::drain(const MessageHandler& onMessage) {
  if (fd_ < 0) return DrainResult::Failed;
  bool overflow = false;
  for (;;) {
    ssize_t n = receive();
    if (n == 0) break;
    if (n < 0) {
      if (error_ != ENOBUFS) return DrainResult::Failed;
      overflow = true;  // keep reading: what follows the loss is still worth having
      continue;
    }
    int length = static_cast<int>(n);
    for (auto* message = reinterpret_cast<const nlmsghdr*>(buffer_.data()); NLMSG_OK(message, length);
         message = NLMSG_NEXT(message, length)) {
      if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) continue;
      onMessage(*message);
    }
  }
  return overflow ? DrainResult::Overflow : DrainResult::Drained;
}

// Indexes the attributes by type in one pass. Types that do not occur stay null, those above
// maxType are skipped, and of a repeated type the last one is kept. A length that does not fit the
// remaining data ends the walk.
Attributes::Attributes(const void* data, size_t length, std::uint16_t maxType) : table_(size_t{maxType} + 1, nullptr) {
  const auto* cursor = static_cast<const std::uint8_t*>(data);
  while (length >= NLA_HDRLEN) {
    const auto* attribute = reinterpret_cast<const nlattr*>(cursor);
    if (attribute->nla_len < NLA_HDRLEN || attribute->nla_len > length) break;
    // The mask removes the nested and byte-order flags, which share the field with the type.
    std::uint16_t type = attribute->nla_type & NLA_TYPE_MASK;
    if (type <= maxType) table_[type] = attribute;
    size_t step = NLA_ALIGN(attribute->nla_len);
    // The last attribute may lack its padding: with 10 bytes left and nla_len 10 the step is 12,
    // and subtracting it would wrap length round.
    if (step >= length) break;
    cursor += step;
    length -= step;
  }
}

// A null attribute gives an empty table, so a lookup that found nothing can be passed straight in.
Attributes Attributes::nested(const nlattr* attribute, std::uint16_t maxType) {
  if (attribute == nullptr) return Attributes(nullptr, 0, maxType);
  return Attributes(reinterpret_cast<const std::uint8_t*>(attribute) + NLA_HDRLEN, attribute->nla_len - NLA_HDRLEN,
                    maxType);
}

Attributes Attributes::ofMessage(const nlmsghdr& message, size_t headerSize, std::uint16_t maxType) {
  // The attributes follow the family's own header, padded to 4 bytes: a headerSize of 1 gives 16 +
  // 4 = 20.
  size_t offset = NLMSG_HDRLEN + NLMSG_ALIGN(headerSize);
  if (message.nlmsg_len < offset) return Attributes(nullptr, 0, maxType);
  return Attributes(reinterpret_cast<const std::uint8_t*>(&message) + offset, message.nlmsg_len - offset, maxType);
}

// The span refers to the message itself and leaves out the padding. An absent attribute and one
// without payload both give an empty span; has() tells them apart.
std::span<const std::uint8_t> Attributes::bytes(std::uint16_t type) const {
  const nlattr* attribute = (*this)[type];
  if (attribute == nullptr) return {};
  return {reinterpret_cast<const std::uint8_t*>(attribute) + NLA_HDRLEN, size_t{attribute->nla_len} - NLA_HDRLEN};
}

// Ends at the first NUL, or at the end of the payload if there is none. A present but empty
// attribute gives an empty string, not nullopt.
std::optional<std::string> Attributes::text(std::uint16_t type) const {
  if (!has(type)) return std::nullopt;
  auto data = bytes(type);
  std::string_view view(reinterpret_cast<const char*>(data.data()), data.size());
  auto end = view.find('\0');
  if (end != std::string_view::npos) view = view.substr(0, end);
  return std::string(view);
}

}  // namespace platform::kernel
