#pragma once
// A run loop on virtual time for tests: nothing happens until the test calls
// advance() or runPending(); timers fire at their exact due times and the
// shared ManualClock moves to each due time before the call-back runs.

#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"

namespace testing_support {

class VirtualRunLoop final : public platform::RunLoop, public std::enable_shared_from_this<VirtualRunLoop> {
 public:
  explicit VirtualRunLoop(std::shared_ptr<platform::ManualClock> clock);

  void post(std::function<void()> fn) override;
  void postDelayed(double seconds, std::function<void()> fn) override;
  std::shared_ptr<platform::Timer> scheduleRepeating(double seconds, std::function<void()> fn) override;
  bool isLoopThread() const override { return std::this_thread::get_id() == thread_; }
  void end() override;

  // Runs everything that is due now (including work posted meanwhile).
  void runPending();
  // Moves virtual time forward, running every call-back that falls due.
  void advance(double seconds);
  // Number of valid repeating timers.
  size_t timerCount() const;
  // How many call-backs other threads have posted so far (the answers of
  // workers): a test waits for the answers it expects by this count.
  size_t postedFromOtherThreads() const;
  platform::ManualClock& clock() { return *clock_; }

 private:
  class VirtualTimer;
  struct Entry {
    std::function<void()> fn;
    std::weak_ptr<VirtualTimer> timer;  // set for repeating timers
  };
  bool runNextDue(double until);

  std::shared_ptr<platform::ManualClock> clock_;
  std::thread::id thread_;
  mutable std::mutex mutex_;
  double virtualNow_ = 0;  // seconds since the loop was made
  unsigned long long sequence_ = 0;
  size_t postedFromOtherThreads_ = 0;
  std::multimap<std::pair<double, unsigned long long>, Entry> queue_;
  std::map<VirtualTimer*, std::shared_ptr<VirtualTimer>> timers_;
  bool ended_ = false;
};

// Installs a VirtualRunLoop as the main run loop and its clock as the
// process clock for the lifetime of the object.
class VirtualTimeEnvironment {
 public:
  VirtualTimeEnvironment();
  ~VirtualTimeEnvironment();
  VirtualRunLoop& loop() { return *loop_; }
  platform::ManualClock& clock() { return *clock_; }
  void advance(double seconds) { loop_->advance(seconds); }

 private:
  std::shared_ptr<platform::ManualClock> clock_;
  std::shared_ptr<VirtualRunLoop> loop_;
  platform::ScopedClock scopedClock_;
};

}  // namespace testing_support
