#include "platform/core/SerialQueue.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/core/Log.h"

namespace platform {

// Shared with the thread, so a queue released by one of its own blocks can
// let its thread finish on its own.
struct SerialQueue::State {
  explicit State(std::string l) : label(std::move(l)) {}
  const std::string label;
  std::mutex mutex;
  std::condition_variable workOrStop;
  std::condition_variable idle;
  std::deque<std::function<void()>> blocks;
  bool busy = false;
  bool stopping = false;
  std::thread thread;
  std::thread::id threadId;
};

SerialQueue::SerialQueue(std::string label) : state_(std::make_shared<State>(std::move(label))) {
  std::lock_guard lock(state_->mutex);
  state_->thread = std::thread(&SerialQueue::run, state_);
  state_->threadId = state_->thread.get_id();
  // Thread names are limited to 15 bytes.
  pthread_setname_np(state_->thread.native_handle(), state_->label.substr(0, 15).c_str());
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->workOrStop.notify_one();
  if (isCurrent()) {
    // Released by one of its own blocks: the thread drains and ends alone.
    state_->thread.detach();
  } else {
    state_->thread.join();
  }
}

namespace {
// The queue this thread holds for a sync block it runs itself, if any.
thread_local const void* tHeld = nullptr;
}  // namespace

const std::string& SerialQueue::label() const { return state_->label; }

bool SerialQueue::isCurrent() const { return tHeld == state_.get() || std::this_thread::get_id() == state_->threadId; }

SerialQueue::Hold::Hold(SerialQueue& queue) : state_(*queue.state_) {
  std::lock_guard lock(state_.mutex);
  if (!state_.blocks.empty() || state_.busy || state_.stopping) return;
  state_.busy = true;
  held_ = true;
  previous_ = static_cast<const State*>(tHeld);
  tHeld = &state_;
}

SerialQueue::Hold::~Hold() {
  if (!held_) return;
  tHeld = previous_;
  {
    std::lock_guard lock(state_.mutex);
    state_.busy = false;
    if (state_.blocks.empty()) state_.idle.notify_all();
  }
  state_.workOrStop.notify_one();
}

void SerialQueue::async(std::function<void()> block) {
  {
    std::lock_guard lock(state_->mutex);
    state_->blocks.push_back(std::move(block));
  }
  state_->workOrStop.notify_one();
}

void SerialQueue::waitUntilIdle() {
  if (isCurrent()) fatal("platform/queue", state_->label + ": waitUntilIdle called on the queue's own thread");
  std::unique_lock lock(state_->mutex);
  state_->idle.wait(lock, [&] { return state_->blocks.empty() && !state_->busy; });
}

void SerialQueue::run(std::shared_ptr<State> state) {
  std::unique_lock lock(state->mutex);
  // The constructor sets threadId while holding the mutex.
  for (;;) {
    // Not while a caller holds the queue for a sync block of its own.
    state->workOrStop.wait(lock, [&] { return (!state->blocks.empty() || state->stopping) && !state->busy; });
    if (state->blocks.empty()) break;  // stopping, and nothing left to run
    std::function<void()> block = std::move(state->blocks.front());
    state->blocks.pop_front();
    state->busy = true;
    lock.unlock();
    block();
    block = nullptr;  // release what the block held before reporting idle
    lock.lock();
    state->busy = false;
    if (state->blocks.empty()) state->idle.notify_all();
  }
}

}  // namespace platform
