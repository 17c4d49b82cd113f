#pragma once
// A set of weakly held delegates that can all be called at once. A delegate
// released elsewhere drops out by itself. Not locked: use it from one thread
// at a time.

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace Baselith {

template <typename T>
class MulticastDelegate {
 public:
  MulticastDelegate() = default;

  // Puts the delegate into the set; adding one that is already in keeps one entry.
  void add(const std::shared_ptr<T>& delegate) {
    if (!delegate) return;
    dropReleased();
    if (std::any_of(delegates_.begin(), delegates_.end(), isSame(delegate.get()))) return;
    delegates_.push_back(delegate);
  }

  // Takes every entry that is this very object out of the set.
  void remove(const std::shared_ptr<T>& delegate) {
    if (!delegate) return;
    std::erase_if(delegates_, isSame(delegate.get()));
    dropReleased();
  }

  // Calls the callback once with every delegate still alive, newest first.
  // Works on a snapshot, so the callback may add or remove delegates.
  void invoke(const std::function<void(T&)>& callback) const {
    auto snapshot = delegates_;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
      if (auto alive = it->lock()) callback(*alive);
    }
  }

 private:
  static auto isSame(const T* object) {
    return [object](const std::weak_ptr<T>& entry) { return entry.lock().get() == object; };
  }

  void dropReleased() {
    std::erase_if(delegates_, [](const std::weak_ptr<T>& e) { return e.expired(); });
  }

  std::vector<std::weak_ptr<T>> delegates_;
};

}  // namespace Baselith
