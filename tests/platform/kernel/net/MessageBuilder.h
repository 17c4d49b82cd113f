#pragma once
// Builds netlink messages byte by byte, as the kernel would send them.

#include <linux/netlink.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testing_support {

class MessageBuilder {
 public:
  // A message of the type with a fixed header (ifinfomsg, rtmsg, ...).
  template <class Header>
  MessageBuilder(std::uint16_t type, const Header& header) {
    bytes_.resize(NLMSG_HDRLEN);
    append(&header, sizeof header);
    header_().nlmsg_type = type;
  }

  template <class T>
  MessageBuilder& add(std::uint16_t type, const T& value) {
    return addBytes(type, &value, sizeof value);
  }
  MessageBuilder& addText(std::uint16_t type, const std::string& text) {
    return addBytes(type, text.c_str(), text.size() + 1);
  }
  MessageBuilder& addBytes(std::uint16_t type, const void* data, size_t size) {
    nlattr attribute{static_cast<std::uint16_t>(NLA_HDRLEN + size), type};
    append(&attribute, sizeof attribute);
    append(data, size);
    return *this;
  }
  MessageBuilder& addFlag(std::uint16_t type) { return addBytes(type, nullptr, 0); }
  // Bytes as they stand (a malformed attribute header, say).
  MessageBuilder& addRaw(const void* data, size_t size) {
    append(data, size);
    return *this;
  }
  // Attributes added until end() go inside this one.
  MessageBuilder& begin(std::uint16_t type) {
    open_.push_back(bytes_.size());
    nlattr attribute{NLA_HDRLEN, static_cast<std::uint16_t>(type | NLA_F_NESTED)};
    append(&attribute, sizeof attribute);
    return *this;
  }
  MessageBuilder& end() {
    size_t start = open_.back();
    open_.pop_back();
    auto length = static_cast<std::uint16_t>(bytes_.size() - start);
    std::memcpy(bytes_.data() + start, &length, sizeof length);
    return *this;
  }

  const nlmsghdr& message() {
    header_().nlmsg_len = static_cast<std::uint32_t>(bytes_.size());
    return header_();
  }
  // The message cut to the given length (a short or torn message).
  const nlmsghdr& truncated(std::uint32_t length) {
    header_().nlmsg_len = length;
    return header_();
  }

 private:
  nlmsghdr& header_() { return *reinterpret_cast<nlmsghdr*>(bytes_.data()); }
  void append(const void* data, size_t size) {
    size_t at = bytes_.size();
    bytes_.resize(at + NLA_ALIGN(size), 0);
    if (size) std::memcpy(bytes_.data() + at, data, size);
  }
  std::vector<char> bytes_;
  std::vector<size_t> open_;
};

}  // namespace testing_support
