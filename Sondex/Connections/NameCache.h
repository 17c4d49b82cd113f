#pragma once
// Host and service names for the connection list.
//
// Host names come from the name service, which may take seconds to answer.
// The list is built on the main thread while a page redraws, so host names
// are looked up on a worker thread of the cache: name() answers at once with
// what is known (absent while a lookup is outstanding) and queues the address.
// A found name is kept for ten minutes, a failed lookup for one minute before
// it is tried again. Service names come from the local services database and
// are looked up on the caller's thread, once per port and protocol.
//
// Safe to use from several threads.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace Sondex {

class NameCache {
 public:
  using IPv4Address = std::array<std::uint8_t, 4>;  // network byte order
  // Resolves one address to a host name; absent when the name service has none.
  using HostLookup = std::function<std::optional<std::string>(const IPv4Address&)>;

  explicit NameCache(HostLookup lookup = lookupHostName, std::size_t capacity = 4096);
  ~NameCache();
  NameCache(const NameCache&) = delete;
  NameCache& operator=(const NameCache&) = delete;

  // The host name when known. Otherwise absent, and a lookup is queued; a
  // failed lookup answers with the numeric address until it is retried.
  std::optional<std::string> hostName(const IPv4Address& address);
  // The service name of a port ("https", "domain"); the port number as text
  // when the services database has none.
  std::string serviceName(std::uint16_t port, bool udp);

  // The process-wide cache used by the connection list.
  static std::shared_ptr<NameCache> shared();
  // The name service's name of the address (platform::kernel::hostNameOf).
  static std::optional<std::string> lookupHostName(const IPv4Address& address);
  // The dotted numeric form.
  static std::string numericHost(const IPv4Address& address);

 private:
  struct Entry {
    std::string name;
    double expires = 0;
  };
  void run();

  HostLookup lookup_;
  std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<IPv4Address, Entry> hosts_;
  std::deque<IPv4Address> order_;  // insertion order of hosts_, for eviction
  std::deque<IPv4Address> queue_;
  std::set<IPv4Address> queued_;
  std::map<std::pair<std::uint16_t, bool>, std::string> services_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace Sondex
