#pragma once
// In-process named notifications. Observers register a call-back for a name
// (optionally only for one sender object); a post calls them synchronously
// on the posting thread, in registration order. Removing an observer, also
// from inside a call-back of the same post, stops every later call to it;
// a call already running on another thread may still finish.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// The object attached to a notification: any value, shared; a sender filter
// compares identity (the pointer).
using NotificationObject = std::shared_ptr<const void>;

struct Notification {
  std::string name;
  NotificationObject object;
};

class NotificationCenter {
 public:
  using Callback = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  // Registers `callback` under the key `observer` (any address that
  // identifies the observer) for notifications of `name`; with a sender,
  // only for notifications posted with that same object.
  void addObserver(const void* observer, std::string name, Callback callback, NotificationObject sender = nullptr);
  // Removes the observer's registrations for that name (for every sender).
  void removeObserver(const void* observer, const std::string& name);
  // Removes every registration of the observer.
  void removeObserver(const void* observer);
  void post(const std::string& name, NotificationObject object = nullptr);

  std::size_t observerCount() const;

 private:
  struct Entry {
    const void* observer;
    std::string name;
    NotificationObject sender;
    std::shared_ptr<Callback> callback;
    std::shared_ptr<bool> active;  // cleared on removal, read under mutex_
  };
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace platform
