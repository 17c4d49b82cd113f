#pragma once
// Local notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus). A desktop has no
// per-application permission: notifications count as authorised (with
// banners) while the service answers, and as denied when no service
// answers within the time-out, so a request never hangs. Every call runs on
// the centre's own worker thread and calls back there.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/UserNotifications.h"

namespace platform {

class DBusNotificationCenter final : public UserNotificationCenter {
 public:
  explicit DBusNotificationCenter(int timeoutMilliseconds = 2000, std::string applicationName = "Ostravo");
  ~DBusNotificationCenter() override;

  void requestAuthorization(int options,
                            std::function<void(bool granted, std::optional<NotificationError>)> done) override;
  void getNotificationSettings(std::function<void(NotificationSettings)> done) override;
  void add(const NotificationRequest& request, std::function<void(std::optional<NotificationError>)> done) override;

 private:
  void enqueue(std::function<void()> job);
  void run();
  // True when the service answered in time.
  bool serviceAnswers() const;

  int timeoutMs_;
  std::string applicationName_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace platform
