#pragma once
// A named serial queue backed by one thread of its own: blocks run one after
// another, in submission order, on that thread (a sync block may run on its
// caller's thread instead, see sync). Destroying the queue runs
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

  // Runs f after everything queued before and returns its result
  // (exceptions pass through). While the queue is idle f runs at once on the
  // calling thread, the queue held for it (isCurrent() is true inside), as no
  // block can run meanwhile; this spares a caller waking the queue's thread
  // and waiting for it. Otherwise f runs on the queue's thread after what is
  // queued. Called from the queue's own thread (or inside a block it runs),
  // f runs at once, since waiting would never end.
  template <class F>
  auto sync(F&& f) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (isCurrent()) return std::forward<F>(f)();
    if (Hold hold(*this); hold) return std::forward<F>(f)();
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
  // Holds the queue for a block run on the calling thread, when it is idle.
  class Hold {
   public:
    explicit Hold(SerialQueue& queue);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    explicit operator bool() const { return held_; }

   private:
    State& state_;
    bool held_ = false;
    const State* previous_ = nullptr;
  };
  static void run(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace platform
