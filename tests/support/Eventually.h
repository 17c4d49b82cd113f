#pragma once
// Waiting in tests: a condition checked again and again until it holds or a
// deadline passes, never a pause of a guessed length. Header-only, no Qt.

#include <chrono>
#include <functional>
#include <thread>

namespace testing_support {

// Checks the condition until it holds or the limit has passed; between two
// checks runs `between` (by default a pause of a few milliseconds, so that a
// busy machine is not made busier). Whether the condition held.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(10),
                       const std::function<void()>& between = {}) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (between) {
      between();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

}  // namespace testing_support
