/*
 * Caches host and service names. hostName answers from the cache at once and queues missing or
 * expired addresses for one worker thread, which stores its results for later calls; serviceName
 * looks up on the caller's thread. One mutex guards the state both sides share.
 */
#include "Sondex/Connections/NameCache.h"

#include <algorithm>

#include "platform/core/Clock.h"
#include "platform/kernel/net/Resolver.h"

namespace Sondex {

namespace {

constexpr double kNameLifetime = 600;
constexpr double kFailureLifetime = 60;
constexpr std::size_t kMaxQueued = 1024;

}  // namespace

NameCache::NameCache(HostLookup lookup, std::size_t capacity)
    : lookup_(std::move(lookup)), capacity_(std::max<std::size_t>(capacity, 1)) {}

NameCache::~NameCache() {
  {
    // Set under the lock, so the worker cannot miss the wake-up between testing the flag and
    // waiting. The join then waits for a lookup in progress; queued addresses are dropped.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

std::shared_ptr<NameCache> NameCache::shared() {
  // Never destroyed: its worker may be waiting for the name service at exit.
  static auto* cache = new std::shared_ptr<NameCache>(std::make_shared<NameCache>());
  return *cache;
}

std::string NameCache::numericHost(const IPv4Address& address) { return platform::kernel::ipv4Text(address); }

std::optional<std::string> NameCache::lookupHostName(const IPv4Address& address) {
  return platform::kernel::hostNameOf(address);
}

std::optional<std::string> NameCache::hostName(const IPv4Address& address) {
  double now = platform::clock().monotonic();
  std::unique_lock lock(mutex_);
  auto it = hosts_.find(address);
  if (it != hosts_.end() && it->second.expires > now) return it->second.name;
  bool known = it != hosts_.end();
  std::optional<std::string> answer;
  if (known) answer = it->second.name;  // the old answer while the new lookup runs
  // An address stays in queued_ until its result is stored, so repeated calls queue it once. With
  // a full queue nothing is queued, and a later call tries again.
  if (!queued_.count(address) && queue_.size() < kMaxQueued) {
    queue_.push_back(address);
    queued_.insert(address);
    if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    lock.unlock();
    wake_.notify_one();
  }
  return answer;
}

void NameCache::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    IPv4Address address = queue_.front();
    queue_.pop_front();
    // Unlocked during the lookup, so a slow one does not block callers.
    lock.unlock();
    std::optional<std::string> name = lookup_(address);
    double now = platform::clock().monotonic();
    lock.lock();
    queued_.erase(address);
    // A failure is stored as the address in digits: failing at 100 s, it is due again at 160 s, a
    // found name at 700 s.
    Entry entry{name ? *name : numericHost(address), now + (name ? kNameLifetime : kFailureLifetime)};
    auto [it, inserted] = hosts_.insert_or_assign(address, std::move(entry));
    if (inserted) {
      order_.push_back(address);
      // Refreshing keeps an address's place in order_, so the one first added longest ago goes.
      if (hosts_.size() > capacity_) {
        hosts_.erase(order_.front());
        order_.pop_front();
      }
    }
  }
}

std::string NameCache::serviceName(std::uint16_t port, bool udp) {
  auto key = std::make_pair(port, udp);
  {
    std::lock_guard lock(mutex_);
    if (auto it = services_.find(key); it != services_.end()) return it->second;
  }
  std::string name = platform::kernel::serviceNameOf(port, udp).value_or(std::to_string(port));
  std::lock_guard lock(mutex_);
  services_.emplace(key, name);
  return name;
}

}  // namespace Sondex
