#include "platform/core/UserNotifications.h"

#include <mutex>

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
  // Built on first use, so there is a centre to return however early the first call comes.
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
  // The slot never becomes null, which lets callers use the result without a check.
  installed() = center ? std::move(center) : std::make_shared<UnavailableCenter>();
}

}  // namespace platform
