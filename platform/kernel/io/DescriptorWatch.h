#pragma once
// The one way the program waits on a file descriptor: a worker thread of the
// watch's own sleeps until the descriptor has something to read (or reports
// an error or hang-up) and then calls the handler there, again and again,
// until the handler says to stop or the watch is stopped. A wake descriptor
// of the watch's own ends the wait at once when it is stopped, so no thread
// ever sits in a blocking read nobody can interrupt.
//
// The descriptor stays the caller's: it must stay open until stop() has
// returned (or the handler has asked to stop). The handler reads what is
// waiting (best without blocking) and answers whether to go on.
//
//   platform::kernel::DescriptorWatch watch;
//   watch.start(fd, "network", [&] { readEvents(fd); return Next::keepWatching; });
//   ...
//   watch.stop();  // no handler call starts after this returns

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform::kernel {

class DescriptorWatch {
 public:
  enum class Next { keepWatching, stop };
  using Handler = std::function<Next()>;

  DescriptorWatch() = default;
  // Stops the watch.
  ~DescriptorWatch();
  DescriptorWatch(const DescriptorWatch&) = delete;
  DescriptorWatch& operator=(const DescriptorWatch&) = delete;

  // Starts waiting on fd; a watch that runs is stopped first. logCategory
  // names the watch in the log line written when waiting fails. False (with
  // error() set to the errno value) when the wake descriptor or the thread
  // could not be made; the handler is then never called.
  bool start(int fd, std::string logCategory, Handler onReadable);
  // Wakes the worker and waits for it to end; after it returns, no handler
  // call starts. Called from inside the handler it returns at once and the
  // worker ends right after the handler. Stopping a stopped watch does nothing.
  void stop();
  // True from start() until stop() or until the worker ended by itself (the
  // handler asked to stop, or waiting failed).
  bool isRunning() const;
  int error() const { return error_; }

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread worker_;
  int error_ = 0;
};

}  // namespace platform::kernel
