#include "platform/core/ReaderWriterQueue.h"

#include "platform/core/Log.h"

namespace platform {

thread_local ReaderWriterQueue::HeldNode* ReaderWriterQueue::heldHead_ = nullptr;

ReaderWriterQueue::Lock::Lock() {
  pthread_rwlockattr_t attr;
  pthread_rwlockattr_init(&attr);
  // Non-recursive writer preference is safe here: nested locking of one
  // queue is refused before it reaches the lock.
  pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
  pthread_rwlock_init(&rwlock_, &attr);
  pthread_rwlockattr_destroy(&attr);
}
ReaderWriterQueue::Lock::~Lock() { pthread_rwlock_destroy(&rwlock_); }
void ReaderWriterQueue::Lock::lock() { pthread_rwlock_wrlock(&rwlock_); }
bool ReaderWriterQueue::Lock::try_lock() { return pthread_rwlock_trywrlock(&rwlock_) == 0; }
void ReaderWriterQueue::Lock::unlock() { pthread_rwlock_unlock(&rwlock_); }
void ReaderWriterQueue::Lock::lock_shared() { pthread_rwlock_rdlock(&rwlock_); }
void ReaderWriterQueue::Lock::unlock_shared() { pthread_rwlock_unlock(&rwlock_); }

ReaderWriterQueue::ReaderWriterQueue(std::string label, Kind kind) : label_(std::move(label)), kind_(kind) {}

ReaderWriterQueue::~ReaderWriterQueue() { applyPendingExclusively(); }

void ReaderWriterQueue::link(HeldNode& node) const {
  node.queue = this;
  node.next = heldHead_;
  heldHead_ = &node;
}

void ReaderWriterQueue::unlink(HeldNode& node) {
  for (HeldNode** slot = &heldHead_; *slot; slot = &(*slot)->next) {
    if (*slot == &node) {
      *slot = node.next;
      return;
    }
  }
}

bool ReaderWriterQueue::heldByThisThread() const {
  for (const HeldNode* node = heldHead_; node; node = node->next) {
    if (node->queue == this) return true;
  }
  return false;
}

void ReaderWriterQueue::applyPendingExclusively() const {
  HeldNode node;
  lock_.lock();
  link(node);
  applyPending();
  unlink(node);
  lock_.unlock();
}

void ReaderWriterQueue::enter(Mode mode, HeldNode& node) const {
  if (heldByThisThread()) {
    fatal("platform/queue", label_ + ": a block called read or write on its own queue and would wait for itself");
  }
  if (mode == Mode::Exclusive) {
    lock_.lock();
    link(node);
    applyPending();
    return;
  }
  if (hasPending_.load(std::memory_order_acquire)) applyPendingExclusively();
  lock_.lock_shared();
  link(node);
}

void ReaderWriterQueue::leave(Mode mode, HeldNode& node) const {
  if (mode == Mode::Exclusive) {
    // Writes queued by the block itself run before anything else gets in.
    applyPending();
    unlink(node);
    lock_.unlock();
  } else {
    unlink(node);
    lock_.unlock_shared();
  }
  drainIfFree();
}

void ReaderWriterQueue::applyPending() const noexcept {
  for (;;) {
    std::function<void()> block;
    {
      std::lock_guard guard(pendingMutex_);
      if (pending_.empty()) {
        // Cleared only once the writes are applied, so a reader that sees
        // false also sees their effects.
        hasPending_.store(false, std::memory_order_release);
        return;
      }
      block = std::move(pending_.front());
      pending_.pop_front();
    }
    block();
  }
}

void ReaderWriterQueue::drainIfFree() const {
  if (!hasPending_.load(std::memory_order_acquire)) return;
  if (!lock_.try_lock()) return;  // the holder applies them when it leaves
  HeldNode node;
  link(node);
  applyPending();
  unlink(node);
  lock_.unlock();
}

void ReaderWriterQueue::writeAsync(std::function<void()> block) {
  {
    std::lock_guard guard(pendingMutex_);
    pending_.push_back(std::move(block));
    hasPending_.store(true, std::memory_order_release);
  }
  // Inside one of this queue's blocks: applied when that block ends.
  if (heldByThisThread()) return;
  drainIfFree();
}

}  // namespace platform
