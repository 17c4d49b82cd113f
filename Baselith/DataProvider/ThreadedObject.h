#pragma once
// A value confined to a private queue of its own (platform::ReaderWriterQueue):
// synchronous reads, synchronous exclusive writes and exclusive writes that
// return at once. Any read or write submitted after a write has returned, on
// any thread, sees that write. A callback may call writeAsync on the same
// object (it runs after the callback) but never read or write (the program
// stops with a message, since the call would wait for itself).

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/core/ReaderWriterQueue.h"

namespace Baselith {

// concurrent: reads run together, writes alone. serial: everything alone,
// in submission order.
enum class ThreadingType { concurrent = 0, serial = 1 };

// Names the private queues: "com.threading.dispatchqueue_" and a process-wide
// counter that starts at 0 and only grows.
class LabelDispatch {
 public:
  LabelDispatch() = delete;
  static std::string nextLabel();
};

template <class T>
class ThreadedObject {
 public:
  explicit ThreadedObject(T value = T{}, ThreadingType threadingType = ThreadingType::concurrent)
      : value_(std::move(value)),
        threadingType_(threadingType),
        queue_(LabelDispatch::nextLabel(), threadingType == ThreadingType::serial
                                               ? platform::ReaderWriterQueue::Kind::Serial
                                               : platform::ReaderWriterQueue::Kind::Concurrent) {}
  ThreadedObject(const ThreadedObject&) = delete;
  ThreadedObject& operator=(const ThreadedObject&) = delete;

  ThreadingType threadingType() const { return threadingType_; }
  const std::string& label() const { return queue_.label(); }

  // Runs f(const T&) and returns its result; exceptions pass through.
  template <class F>
  auto read(F&& f) const {
    return queue_.read([&] { return std::forward<F>(f)(std::as_const(value_)); });
  }

  // Runs f(T&) alone and returns its result; exceptions pass through.
  template <class F>
  auto write(F&& f) {
    return queue_.write([&] { return std::forward<F>(f)(value_); });
  }

  // Queues f(T&) as an exclusive write and returns at once; f must not throw.
  // Pending writes are applied at the latest when the object goes away.
  void writeAsync(std::function<void(T&)> f) {
    queue_.writeAsync([this, f = std::move(f)] { f(value_); });
  }

 private:
  T value_;
  ThreadingType threadingType_;
  // Declared after the value so that it goes first and can apply its
  // pending writes to a live value.
  mutable platform::ReaderWriterQueue queue_;
};

}  // namespace Baselith
