#pragma once
// The named notifications one object observes, registered on the default
// centre and removed together when the object goes (or earlier, with
// removeAll()): an observation that outlived its owner would call into freed
// memory at the next post. Keep one as a member of whatever observes:
//
//   registrations_.observe(NotificationNames::refresh, [this] { redraw(); });
//
// Main thread only, like the posts it observes.

#include <functional>
#include <string>
#include <vector>

namespace Ostravo {

class NotificationRegistrations {
 public:
  NotificationRegistrations() = default;
  ~NotificationRegistrations() { removeAll(); }
  NotificationRegistrations(const NotificationRegistrations&) = delete;
  NotificationRegistrations& operator=(const NotificationRegistrations&) = delete;

  // Calls the handler for every post of the name, after the registrations
  // made earlier (the centre calls observers in registration order).
  void observe(const std::string& name, std::function<void()> handler);
  // Removes every registration, in the order they were made.
  void removeAll();
  bool empty() const { return names_.empty(); }

 private:
  std::vector<std::string> names_;
};

}  // namespace Ostravo
