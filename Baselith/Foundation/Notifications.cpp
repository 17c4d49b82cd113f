/*
 * Passes named notifications straight to the process's default centre and local ones to the
 * current user's notification centre, keeping no state of its own. NotificationName variants
 * unwrap to the plain string, so both kinds of call meet under the same names. Querying and
 * showing first fetch the settings and decide inside the call-back.
 */
#include "Baselith/Foundation/Notifications.h"

#include "Baselith/Foundation/String.h"

namespace Baselith {

namespace {
platform::NotificationCenter& center() { return platform::NotificationCenter::defaultCenter(); }

// The settings carry the status as a plain int, hence the casts. Both settings call-backs below
// use this one test, so they agree on who may be notified.
bool allowsDelivery(int status) {
  return status == static_cast<int>(platform::AuthorizationStatus::authorized) ||
         status == static_cast<int>(platform::AuthorizationStatus::provisional);
}
}  // namespace

// The observer is only a bare address here, and the member-function overload in the header
// captures it as a raw pointer. It must therefore be removed before it is destroyed, or a later
// post could call through a dangling pointer.
void Notifications::addObserver(const void* observer, Method method, const std::string& name) {
  center().addObserver(observer, name, std::move(method));
}

void Notifications::addObserverForName(const void* observer, Method method, const NotificationName& name) {
  center().addObserver(observer, name.rawValue, std::move(method));
}

void Notifications::addObserverForObject(const void* observer, Method method, const NotificationName& name,
                                         platform::NotificationObject object) {
  center().addObserver(observer, name.rawValue, std::move(method), std::move(object));
}

void Notifications::removeObserver(const void* observer, const std::string& name) {
  center().removeObserver(observer, name);
}

void Notifications::removeObserverForName(const void* observer, const NotificationName& name) {
  center().removeObserver(observer, name.rawValue);
}

void Notifications::post(const std::string& name) { center().post(name); }

void Notifications::postWithObject(const std::string& name, platform::NotificationObject object) {
  center().post(name, std::move(object));
}

void Notifications::requestAuthorization(std::function<void(AuthorizationResult)> callback) {
  constexpr int alertBadgeSound = 7;
  platform::currentUserNotificationCenter()->requestAuthorization(
      alertBadgeSound,
      [callback = std::move(callback)](bool granted, std::optional<platform::NotificationError> error) {
        // The callback defaults to null, and calling an empty std::function throws.
        if (!callback) return;
        // An error wins over the flag: the variant then holds the error and granted is dropped. A
        // refusal without an error arrives as false.
        if (error) {
          callback(*error);
        } else {
          callback(granted);
        }
      });
}

void Notifications::canShowNotifications(std::function<void(bool)> callback) {
  platform::currentUserNotificationCenter()->getNotificationSettings(
      [callback = std::move(callback)](platform::NotificationSettings settings) {
        bool visible = settings.alertStyle == static_cast<int>(platform::AlertStyle::banner) ||
                       settings.alertStyle == static_cast<int>(platform::AlertStyle::alert);
        // Stricter than showLocalNotification: an authorised status with another alert style gives
        // false here, yet that method would still add its request.
        if (callback) callback(allowsDelivery(settings.authorizationStatus) && visible);
      });
}

void Notifications::showLocalNotification(const std::string& title, const std::string& body,
                                          std::function<void(std::optional<platform::NotificationError>)> callback) {
  auto notificationCenter = platform::currentUserNotificationCenter();
  // Centre, texts and callback are captured by value, because the call-back may run after this
  // method has returned and the referenced strings are gone.
  notificationCenter->getNotificationSettings(
      [notificationCenter, title, body, callback = std::move(callback)](platform::NotificationSettings settings) {
        if (!allowsDelivery(settings.authorizationStatus)) return;
        platform::NotificationRequest request{String::newUUID(), title, body, true};
        // Copied rather than moved: the enclosing lambda is not mutable, so its captured callback
        // is const.
        notificationCenter->add(request, [callback](std::optional<platform::NotificationError> error) {
          if (callback) callback(std::move(error));
        });
      });
}

}  // namespace Baselith
