/*
 * Registers handlers with this object as the observer and records their names for removeAll().
 */
#include "Ostravo_Pro/Core/Observation.h"

#include "Baselith/Foundation/Notifications.h"

namespace Ostravo {

void NotificationRegistrations::observe(const std::string& name, std::function<void()> handler) {
  Baselith::Notifications::addObserver(
      this, [handler = std::move(handler)](const Baselith::Notifications::Notification&) { handler(); }, name);
  names_.push_back(name);
}

void NotificationRegistrations::removeAll() {
  for (const std::string& name : names_) Baselith::Notifications::removeObserver(this, name);
  // Emptied so that the destructor's call finds nothing left to remove.
  names_.clear();
}

}  // namespace Ostravo
