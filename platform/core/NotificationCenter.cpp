/*
 * Keeps a list of registrations under a mutex and delivers posts from a copy of the matching ones.
 * Each copy shares its callback and active flag with the list, which is how a removal reaches a
 * post already under way.
 */
#include "platform/core/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never destroyed: observers may still be removed by code that runs while
  // the program exits.
  static NotificationCenter* center = new NotificationCenter;
  return *center;
}

void NotificationCenter::addObserver(const void* observer, std::string name, Callback callback,
                                     NotificationObject sender) {
  std::lock_guard lock(mutex_);
  entries_.push_back(Entry{observer, std::move(name), std::move(sender),
                           std::make_shared<Callback>(std::move(callback)), std::make_shared<bool>(true)});
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) {
    if (e.observer != observer || e.name != name) return false;
    *e.active = false;
    return true;
  });
}

void NotificationCenter::removeObserver(const void* observer) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) {
    if (e.observer != observer) return false;
    *e.active = false;
    return true;
  });
}

// Callbacks run without the mutex, so they may add, remove or post themselves. An observer added
// during a post does not receive that post.
void NotificationCenter::post(const std::string& name, NotificationObject object) {
  std::vector<Entry> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_) {
      if (e.name == name && (!e.sender || e.sender == object)) matching.push_back(e);
    }
  }
  // The object is moved only now because the sender comparison above still needs it.
  Notification notification{name, std::move(object)};
  for (const auto& e : matching) {
    {
      std::lock_guard lock(mutex_);
      if (!*e.active) continue;
    }
    (*e.callback)(notification);
  }
}

// Counts registrations, so an observer registered for two names counts twice.
std::size_t NotificationCenter::observerCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace platform
