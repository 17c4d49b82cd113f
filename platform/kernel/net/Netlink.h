#pragma once
// A netlink socket to the kernel and the walking of netlink attributes.
// Messages are accepted only from the kernel itself (sender port 0), so no
// other process can feed a reader made-up answers or events.

#include <linux/netlink.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::kernel {

class NetlinkSocket {
 public:
  // Opens a socket of the protocol (NETLINK_ROUTE, ...) in the calling
  // thread's network namespace, joined to the multicast groups (a bit mask,
  // 0 for none). Check isOpen(); lastError() tells why it is not.
  explicit NetlinkSocket(int protocol, std::uint32_t groups = 0, bool nonBlocking = false);
  ~NetlinkSocket();
  NetlinkSocket(const NetlinkSocket&) = delete;
  NetlinkSocket& operator=(const NetlinkSocket&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int lastError() const { return error_; }

  using MessageHandler = std::function<void(const nlmsghdr&)>;

  // Sends a dump request (the header's length, type and payload must be set;
  // flags, sequence number and port are filled in) and calls onMessage for
  // every answer until the dump is done. A dump that the kernel marks as
  // inconsistent (the tables changed while it ran) is repeated, up to a few
  // times. False on failure, with lastError() set.
  bool dump(nlmsghdr& request, const MessageHandler& onMessage);

  // Sends several requests that are not dumps, back to back in one buffer
  // (each header's length, type and payload set; flags, sequence numbers and
  // port are filled in), and calls onAnswer with the request's index for the
  // one answer the kernel gives each: its reply, or an NLMSG_ERROR message.
  // Meant for requests whose answers the kernel queues while it takes them
  // (socket diagnostics): what has not arrived when the queue is empty is
  // lost. False when sending failed, an answer was lost or did not fit into
  // answerSize bytes, with lastError() set; the handler may then have seen
  // some of the answers.
  using AnswerHandler = std::function<void(std::size_t index, const nlmsghdr&)>;
  bool requestEach(std::span<char> requests, std::size_t answerSize, const AnswerHandler& onAnswer);

  enum class DrainResult { Drained, Overflow, Failed };
  // Reads every message waiting on a non-blocking socket (multicast events)
  // and calls onMessage for each. Overflow: the kernel dropped messages
  // because the socket's buffer was full, so the reader must start afresh.
  DrainResult drain(const MessageHandler& onMessage);

  // Reads one batch of waiting messages (blocking unless the socket is
  // non-blocking); the same results as drain. Drained with no call when
  // nothing was waiting.
  DrainResult receiveOnce(const MessageHandler& onMessage);

 private:
  // Receives one datagram into buffer_; its length, 0 when nothing is
  // waiting, -1 on failure (error_ set). Datagrams not from the kernel are
  // dropped.
  ssize_t receive();

  int fd_ = -1;
  int error_ = 0;
  std::uint32_t sequence_ = 0;
  std::vector<char> buffer_;
  std::vector<char> answer_;
  std::vector<char> answers_;  // requestEach's receiving slots
};

// The attributes that follow a message's fixed header, indexed by type.
// Types above the table's size are ignored; a later attribute of the same
// type replaces an earlier one; a malformed length ends the walk.
class Attributes {
 public:
  Attributes(const void* data, size_t length, std::uint16_t maxType);
  // The attributes of a nested attribute.
  static Attributes nested(const nlattr* attribute, std::uint16_t maxType);
  // The attributes after a message's fixed header of headerSize bytes.
  static Attributes ofMessage(const nlmsghdr& message, size_t headerSize, std::uint16_t maxType);

  const nlattr* operator[](std::uint16_t type) const { return type < table_.size() ? table_[type] : nullptr; }
  bool has(std::uint16_t type) const { return (*this)[type] != nullptr; }

  // The payload of the attribute; empty when absent.
  std::span<const std::uint8_t> bytes(std::uint16_t type) const;
  // A fixed-size value; absent when the attribute is missing or too short.
  template <class T>
  std::optional<T> value(std::uint16_t type) const {
    auto data = bytes(type);
    if (data.size() < sizeof(T)) return std::nullopt;
    T out;
    std::memcpy(&out, data.data(), sizeof(T));
    return out;
  }
  // A NUL-terminated text (up to the first NUL or the payload's end).
  std::optional<std::string> text(std::uint16_t type) const;

 private:
  std::vector<const nlattr*> table_;
};

}  // namespace platform::kernel
