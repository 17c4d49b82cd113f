#pragma once
// Confines a shared value to a queue instead of a plain lock: synchronous
// reads that may run together, synchronous exclusive writes, and exclusive
// writes that return at once and are applied later. No thread is involved:
// an asynchronous write is applied by whichever thread next gets exclusive
// access (at the latest by the next read or write, or when the queue is
// destroyed), so every read or write submitted after writeAsync returned sees
// it, on any thread.
//
// A block may call writeAsync on its own queue (the write runs right after
// the block); calling read or write from inside one of the queue's own blocks
// would wait for itself and stops the program with a message instead.

#include <pthread.h>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace platform {

class ReaderWriterQueue {
 public:
  // Concurrent: reads run together, writes alone. Serial: every block alone,
  // in submission order.
  enum class Kind { Concurrent, Serial };

  explicit ReaderWriterQueue(std::string label, Kind kind = Kind::Concurrent);
  // Applies the writes still pending.
  ~ReaderWriterQueue();
  ReaderWriterQueue(const ReaderWriterQueue&) = delete;
  ReaderWriterQueue& operator=(const ReaderWriterQueue&) = delete;

  const std::string& label() const { return label_; }
  Kind kind() const { return kind_; }

  // Runs f after every write submitted before, alongside other reads (on a
  // concurrent queue), and returns its result. Exceptions pass through.
  template <class F>
  auto read(F&& f) const {
    Hold hold(*this, kind_ == Kind::Serial ? Mode::Exclusive : Mode::Shared);
    return std::forward<F>(f)();
  }

  // Runs f alone, after every block submitted before, and returns its result.
  template <class F>
  auto write(F&& f) {
    Hold hold(*this, Mode::Exclusive);
    return std::forward<F>(f)();
  }

  // Queues an exclusive write and returns; the block must not throw.
  void writeAsync(std::function<void()> block);

 private:
  enum class Mode { Shared, Exclusive };
  // A reader/writer lock that lets a waiting writer in before new readers,
  // so a steady stream of reads cannot starve the writes.
  class Lock {
   public:
    Lock();
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    void lock();
    bool try_lock();
    void unlock();
    void lock_shared();
    void unlock_shared();

   private:
    pthread_rwlock_t rwlock_;
  };
  // One entry of the current thread's list of queues it holds; lives on the
  // stack of the code that holds the lock.
  struct HeldNode {
    const ReaderWriterQueue* queue = nullptr;
    HeldNode* next = nullptr;
  };
  class Hold {
   public:
    Hold(const ReaderWriterQueue& queue, Mode mode) : queue_(queue), mode_(mode) { queue_.enter(mode_, node_); }
    ~Hold() { queue_.leave(mode_, node_); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    const ReaderWriterQueue& queue_;
    Mode mode_;
    HeldNode node_;
  };

  void enter(Mode mode, HeldNode& node) const;
  void leave(Mode mode, HeldNode& node) const;
  void link(HeldNode& node) const;
  static void unlink(HeldNode& node);
  // Takes the lock exclusively, applies the pending writes and lets go.
  void applyPendingExclusively() const;
  // Runs the pending writes in order; the caller holds the lock exclusively.
  void applyPending() const noexcept;
  // Applies pending writes if the lock is free right now.
  void drainIfFree() const;
  bool heldByThisThread() const;

  std::string label_;
  Kind kind_;
  mutable Lock lock_;
  mutable std::mutex pendingMutex_;
  mutable std::deque<std::function<void()>> pending_;
  mutable std::atomic<bool> hasPending_{false};
  // The queues the current thread holds, innermost first. A plain pointer, so
  // it stays usable while static objects are destroyed at exit.
  static thread_local HeldNode* heldHead_;
};

}  // namespace platform
