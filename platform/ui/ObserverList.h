#pragma once
// Call-backs registered under ids; notifying works on a copy, so a call-back
// may add or remove call-backs.

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace platform {

template <typename... Args>
class ObserverList {
 public:
  using Fn = std::function<void(Args...)>;

  int add(Fn fn) {
    int id = nextId_++;
    entries_.emplace_back(id, std::move(fn));
    return id;
  }
  void remove(int id) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](auto& e) { return e.first == id; }),
                   entries_.end());
  }
  void notify(Args... args) const {
    auto copy = entries_;
    for (auto& [id, fn] : copy) fn(args...);
  }
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<std::pair<int, Fn>> entries_;
  int nextId_ = 1;
};

}  // namespace platform
