#pragma once
// Local notifications shown to the user. The interface is here; the desktop
// implementation (the freedesktop notification service over the session
// bus) is platform/qt's DBusNotificationCenter, which the application
// installs at start. Until one is installed, nothing is authorised and
// nothing is shown. Call-backs arrive on the centre's own thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// The platform's numbers.
enum class AuthorizationStatus : int { notDetermined = 0, denied = 1, authorized = 2, provisional = 3 };
enum class AlertStyle : int { none = 0, banner = 1, alert = 2 };

struct NotificationSettings {
  int authorizationStatus = 0;
  int alertStyle = 0;
};

struct NotificationError {
  std::string message;
};

struct NotificationRequest {
  std::string identifier;
  std::string title;
  std::string body;
  bool defaultSound = true;
};

class UserNotificationCenter {
 public:
  virtual ~UserNotificationCenter() = default;
  // Option bits: badge 1, sound 2, alert 4.
  virtual void requestAuthorization(int options,
                                    std::function<void(bool granted, std::optional<NotificationError>)> done) = 0;
  virtual void getNotificationSettings(std::function<void(NotificationSettings)> done) = 0;
  virtual void add(const NotificationRequest& request, std::function<void(std::optional<NotificationError>)> done) = 0;
};

std::shared_ptr<UserNotificationCenter> currentUserNotificationCenter();
// nullptr returns to the centre that authorises nothing.
void setUserNotificationCenter(std::shared_ptr<UserNotificationCenter> center);

}  // namespace platform
