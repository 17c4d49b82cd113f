#pragma once
// Named notifications on the process's default centre, and local
// notifications shown to the user.

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "platform/core/NotificationCenter.h"
#include "platform/core/UserNotifications.h"

namespace Baselith {

// A notification name as its own type (the platform's name type).
struct NotificationName {
  std::string rawValue;
  explicit NotificationName(std::string name) : rawValue(std::move(name)) {}
};

struct Notifications {
  using Notification = platform::Notification;
  using Method = std::function<void(const Notification&)>;
  using AuthorizationResult = std::variant<bool, platform::NotificationError>;

  // ---- Named notifications (synchronous, on the posting thread) ----

  // Registers the observer for notifications of that name from any sender.
  static void addObserver(const void* observer, Method method, const std::string& name);
  template <typename T>
  static void addObserver(T* observer, void (T::*method)(const Notification&), const std::string& name) {
    addObserver(
        static_cast<const void*>(observer), [observer, method](const Notification& n) { (observer->*method)(n); },
        name);
  }
  static void addObserverForName(const void* observer, Method method, const NotificationName& name);
  // Only notifications posted with that object (absent: from any sender).
  static void addObserverForObject(const void* observer, Method method, const NotificationName& name,
                                   platform::NotificationObject object);
  // Removes the observer's registrations for that name, for every object.
  static void removeObserver(const void* observer, const std::string& name);
  static void removeObserverForName(const void* observer, const NotificationName& name);
  static void post(const std::string& name);
  static void postWithObject(const std::string& name, platform::NotificationObject object);

  // ---- Local notifications (call-backs on the notification centre's thread) ----

  // Asks for alert, badge and sound.
  static void requestAuthorization(std::function<void(AuthorizationResult)> callback = nullptr);
  // True when the status is authorised or provisional and the alert style
  // is banner or alert.
  static void canShowNotifications(std::function<void(bool)> callback);
  // Shows a notification at once when the status is authorised or
  // provisional; otherwise shows nothing and never calls back.
  static void showLocalNotification(const std::string& title, const std::string& body,
                                    std::function<void(std::optional<platform::NotificationError>)> callback = nullptr);
};

}  // namespace Baselith
