#include "platform/core/UserNotifications.h"

#include <fmt/format.h>

#include <mutex>
#include <random>

namespace platform {

namespace {
// Used while no desktop centre is installed: nothing is authorised; the
// answers come at once on the caller's thread.
class UnavailableCenter final : public UserNotificationCenter {
 public:
  void requestAuthorization(int, std::function<void(bool, std::optional<NotificationError>)> done) override {
    if (done) done(false, std::nullopt);
  }
  void getNotificationSettings(std::function<void(NotificationSettings)> done) override {
    if (done) done(NotificationSettings{static_cast<int>(AuthorizationStatus::denied), 0});
  }
  void add(const NotificationRequest&, std::function<void(std::optional<NotificationError>)> done) override {
    if (done) done(NotificationError{"no notification service"});
  }
};

std::mutex centerMutex;
std::shared_ptr<UserNotificationCenter>& installed() {
  static std::shared_ptr<UserNotificationCenter> center = std::make_shared<UnavailableCenter>();
  return center;
}
}  // namespace

std::shared_ptr<UserNotificationCenter> currentUserNotificationCenter() {
  std::lock_guard lock(centerMutex);
  return installed();
}

void setUserNotificationCenter(std::shared_ptr<UserNotificationCenter> center) {
  std::lock_guard lock(centerMutex);
  installed() = center ? std::move(center) : std::make_shared<UnavailableCenter>();
}

std::string makeUuidString() {
  static std::mutex mutex;
  static std::mt19937_64 engine{std::random_device{}()};
  std::uint64_t hi, lo;
  {
    std::lock_guard lock(mutex);
    hi = engine();
    lo = engine();
  }
  hi = (hi & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;  // version 4
  lo = (lo & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;  // RFC 4122 variant
  return fmt::format("{:08X}-{:04X}-{:04X}-{:04X}-{:012X}", hi >> 32, (hi >> 16) & 0xFFFF, hi & 0xFFFF, lo >> 48,
                     lo & 0xFFFFFFFFFFFFULL);
}

}  // namespace platform
