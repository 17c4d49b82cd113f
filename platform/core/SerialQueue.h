#pragma once
// A named serial queue backed by one thread of its own: blocks run one after
// another, in submission order, on that thread. Destroying the queue runs
// what is still queued and then ends the thread.

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <type_traits>

namespace platform {

class SerialQueue {
 public:
  explicit SerialQueue(std::string label);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  const std::string& label() const;

  // Queues a block and returns at once; the block must not throw.
  void async(std::function<void()> block);

  // Runs f on the queue after everything queued before and returns its
  // result (exceptions pass through). Called from the queue's own thread, f
  // runs at once, since waiting would never end.
  template <class F>
  auto sync(F&& f) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (isCurrent()) return std::forward<F>(f)();
    std::packaged_task<R()> task(std::forward<F>(f));
    std::future<R> result = task.get_future();
    async([&task] { task(); });
    return result.get();
  }

  // Waits until every block queued before the call has run and the queue is
  // idle. Not from the queue's own thread.
  void waitUntilIdle();

  // True on the queue's own thread.
  bool isCurrent() const;

 private:
  struct State;
  static void run(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace platform
