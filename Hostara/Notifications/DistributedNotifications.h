#pragma once
// Notifications between programs, on the user's session bus (see
// platform/qt/DistributedNotificationCenter.h): observe a name, for one
// object text or any, and post a name with an optional object text.
// Delivery is immediate; observers are called on the main thread.

#include <functional>
#include <optional>
#include <string>

#include "Baselith/Foundation/Notifications.h"
#include "platform/qt/DistributedNotificationCenter.h"

namespace Hostara {

struct DistributedNotifications {
  using Notification = platform::DistributedNotification;
  using Method = std::function<void(const Notification&)>;

  // The observer (any address that identifies it) hears the name from every
  // poster, whatever the object.
  static void addObserver(const void* observer, Method method, const std::string& name);
  // As above; an absent name means every name.
  static void addObserver(const void* observer, Method method, const std::optional<Baselith::NotificationName>& name);
  // Only notifications of the name posted with an equal object text (every
  // object when absent).
  static void addObserverForObject(const void* observer, Method method, const std::string& name,
                                   const std::optional<std::string>& object);
  // Removes the observer's registrations for the name, for every object.
  static void removeObserver(const void* observer, const std::string& name);
  // As above; an absent name removes every registration of the observer.
  static void removeObserver(const void* observer, const std::optional<Baselith::NotificationName>& name);
  // Posts the name with the object text (none when absent), delivered at once.
  static void post(const std::string& name, const std::optional<std::string>& object = std::nullopt);

  template <typename T>
  static void addObserver(T* observer, void (T::*method)(const Notification&), const std::string& name) {
    addObserver(
        static_cast<const void*>(observer), [observer, method](const Notification& n) { (observer->*method)(n); },
        name);
  }
  template <typename T>
  static void addObserverForObject(T* observer, void (T::*method)(const Notification&), const std::string& name,
                                   const std::optional<std::string>& object) {
    addObserverForObject(
        static_cast<const void*>(observer), [observer, method](const Notification& n) { (observer->*method)(n); }, name,
        object);
  }
};

}  // namespace Hostara
