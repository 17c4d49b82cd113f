/*
 * Passes observing, removing and posting on to the platform's default centre and keeps no state of
 * its own. Observers are told apart by address. The templates in the header bind a member function
 * to that plain pointer, so such an observer must be removed before it is destroyed.
 */
#include "Hostara/Notifications/DistributedNotifications.h"

namespace Hostara {

namespace {
platform::DistributedNotificationCenter& center() { return platform::DistributedNotificationCenter::defaultCenter(); }

// An absent name stays absent, which the centre takes as every name.
std::optional<std::string> rawName(const std::optional<Baselith::NotificationName>& name) {
  if (!name) return std::nullopt;
  return name->rawValue;
}
}  // namespace

void DistributedNotifications::addObserver(const void* observer, Method method, const std::string& name) {
  // The nullopt stands for the object, so posts are not filtered by object text.
  center().addObserver(observer, name, std::nullopt, std::move(method));
}

void DistributedNotifications::addObserver(const void* observer, Method method,
                                           const std::optional<Baselith::NotificationName>& name) {
  center().addObserver(observer, rawName(name), std::nullopt, std::move(method));
}

void DistributedNotifications::addObserverForObject(const void* observer, Method method, const std::string& name,
                                                    const std::optional<std::string>& object) {
  // With object "a", a post of the same name carrying "b" does not reach the method.
  center().addObserver(observer, name, object, std::move(method));
}

void DistributedNotifications::removeObserver(const void* observer, const std::string& name) {
  center().removeObserver(observer, name);
}

void DistributedNotifications::removeObserver(const void* observer,
                                              const std::optional<Baselith::NotificationName>& name) {
  center().removeObserver(observer, rawName(name));
}

void DistributedNotifications::post(const std::string& name, const std::optional<std::string>& object) {
  center().post(name, object);
}

}  // namespace Hostara
