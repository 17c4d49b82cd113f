/*
 * Keeps posted work, delayed work and timer ticks in one queue ordered by due time, then by a
 * running sequence number, so that entries due at the same moment run in the order they were
 * queued. runNextDue() takes out one entry, moves virtual time and the manual clock to it and runs
 * it with the mutex released, so a call-back may post or schedule again. timers_ owns the
 * repeating timers, while their queue entries hold them weakly.
 */
#include "tests/support/VirtualRunLoop.h"

namespace testing_support {

class VirtualRunLoop::VirtualTimer final : public platform::Timer {
 public:
  VirtualTimer(VirtualRunLoop* loop, double interval, std::function<void()> fn)
      : loop_(loop), interval_(interval), fn_(std::move(fn)) {}
  void invalidate() override {
    if (!valid_) return;
    valid_ = false;
    // Declared before the lock, so it is released after it: destroying the timer's call-back under
    // the mutex would deadlock if that posts.
    std::shared_ptr<VirtualTimer> keep;
    std::lock_guard lock(loop_->mutex_);
    auto it = loop_->timers_.find(this);
    if (it != loop_->timers_.end()) {
      keep = it->second;
      loop_->timers_.erase(it);
    }
  }
  bool isValid() const override { return valid_; }
  double interval() const override { return interval_; }

  VirtualRunLoop* loop_;
  double interval_;
  std::function<void()> fn_;
  bool valid_ = true;
};

VirtualRunLoop::VirtualRunLoop(std::shared_ptr<platform::ManualClock> clock)
    : clock_(std::move(clock)), thread_(std::this_thread::get_id()) {}

void VirtualRunLoop::post(std::function<void()> fn) {
  std::unique_lock lock(mutex_);
  if (ended_) {
    lock.unlock();
    fn = nullptr;
    return;
  }
  // Only post() counts here; postDelayed() from another thread does not.
  if (!isLoopThread()) ++postedFromOtherThreads_;
  queue_.emplace(std::pair{virtualNow_, sequence_++}, Entry{std::move(fn), {}});
}

void VirtualRunLoop::postDelayed(double seconds, std::function<void()> fn) {
  std::unique_lock lock(mutex_);
  if (ended_) {
    lock.unlock();
    fn = nullptr;
    return;
  }
  queue_.emplace(std::pair{virtualNow_ + std::max(0.0, seconds), sequence_++}, Entry{std::move(fn), {}});
}

std::shared_ptr<platform::Timer> VirtualRunLoop::scheduleRepeating(double seconds, std::function<void()> fn) {
  auto timer = std::make_shared<VirtualTimer>(this, seconds, std::move(fn));
  std::lock_guard lock(mutex_);
  if (ended_) {
    timer->valid_ = false;
    return timer;
  }
  timers_[timer.get()] = timer;
  queue_.emplace(std::pair{virtualNow_ + seconds, sequence_++}, Entry{{}, timer});
  return timer;
}

void VirtualRunLoop::end() {
  // What is dropped is destroyed outside the lock: it may post in turn.
  decltype(queue_) queue;
  decltype(timers_) timers;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    queue.swap(queue_);
    timers.swap(timers_);
  }
  for (auto& [raw, timer] : timers) timer->valid_ = false;
}

bool VirtualRunLoop::runNextDue(double until) {
  Entry entry;
  double due = 0;
  double step = 0;
  {
    // virtualNow_ changes under the lock: other threads read it when they post.
    std::lock_guard lock(mutex_);
    if (queue_.empty() || queue_.begin()->first.first > until) return false;
    auto it = queue_.begin();
    due = it->first.first;
    entry = std::move(it->second);
    queue_.erase(it);
    // Negative when another thread posted at the old time just before advance() set the new one;
    // time then stays where it is.
    step = due - virtualNow_;
    virtualNow_ = std::max(virtualNow_, due);
  }
  if (step > 0) clock_->advance(step);
  // An invalidated timer's entry stays queued until its due time, then passes without a call.
  if (auto timer = entry.timer.lock()) {
    if (!timer->valid_) return true;
    {
      std::lock_guard lock(mutex_);
      // Queued before the call and counted from the due time, so ticks do not drift: an interval
      // of 0.5 started at 0 gives 0.5, 1.0, 1.5.
      queue_.emplace(std::pair{due + timer->interval_, sequence_++}, Entry{{}, timer});
    }
    auto fn = timer->fn_;
    fn();
  } else if (entry.fn) {
    entry.fn();
  }
  return true;
}

void VirtualRunLoop::runPending() {
  while (runNextDue(virtualNow_)) {
  }
}

void VirtualRunLoop::advance(double seconds) {
  double until = virtualNow_ + seconds;
  while (runNextDue(until)) {
  }
  // Covers the rest after the last entry: advance(1.0) with one call-back due in 0.4 moves the
  // clock by 0.4, then by 0.6.
  if (until > virtualNow_) {
    clock_->advance(until - virtualNow_);
    std::lock_guard lock(mutex_);
    virtualNow_ = until;
  }
}

size_t VirtualRunLoop::timerCount() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

size_t VirtualRunLoop::postedFromOtherThreads() const {
  std::lock_guard lock(mutex_);
  return postedFromOtherThreads_;
}

VirtualTimeEnvironment::VirtualTimeEnvironment()
    : clock_(std::make_shared<platform::ManualClock>()),
      loop_(std::make_shared<VirtualRunLoop>(clock_)),
      scopedClock_(clock_) {
  platform::setMainRunLoop(loop_);
}

// Uninstalls the loop before the members holding it and its clock are destroyed.
VirtualTimeEnvironment::~VirtualTimeEnvironment() { platform::setMainRunLoop(nullptr); }

}  // namespace testing_support
