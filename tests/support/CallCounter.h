#pragma once
// Counts calls that come from other threads and lets a test wait for a
// number of them, with a generous bound so that a slow machine does not fail
// the test. Header-only.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace testing_support {

class CallCounter {
 public:
  // One call, from any thread.
  void add() {
    std::lock_guard lock(mutex_);
    ++count_;
    threadWasMain_ = threadWasMain_ || std::this_thread::get_id() == mainThread_;
    changed_.notify_all();
  }
  // A handler that counts its calls.
  std::function<void()> handler() {
    return [this] { add(); };
  }
  bool waitFor(int count, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return count_ >= count; });
  }
  int count() {
    std::lock_guard lock(mutex_);
    return count_;
  }
  // Whether a call came on the thread that made the counter.
  bool ranOnMainThread() {
    std::lock_guard lock(mutex_);
    return threadWasMain_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
  bool threadWasMain_ = false;
  const std::thread::id mainThread_ = std::this_thread::get_id();
};

}  // namespace testing_support
