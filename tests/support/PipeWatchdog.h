#pragma once
// For tests of code that must never wait on a named pipe (FIFO) it is given
// to read: while the watchdog lives, a thread waits for the test to finish
// its calls; when they take longer than the allowed time, it opens the
// pipes for writing and closes them again, which releases a reader blocked
// in open() or read(), and records that it had to. The test then fails
// instead of hanging. Header-only.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace testing_support {

// Makes a named pipe; false when it cannot.
inline bool makePipe(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

class PipeWatchdog {
 public:
  PipeWatchdog(std::vector<std::filesystem::path> pipes, std::chrono::seconds allowed)
      : pipes_(std::move(pipes)), thread_([this, allowed] { watch(allowed); }) {}
  ~PipeWatchdog() {
    finish();
    thread_.join();
  }
  PipeWatchdog(const PipeWatchdog&) = delete;
  PipeWatchdog& operator=(const PipeWatchdog&) = delete;

  // The calls under watch are done.
  void finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
  }
  // Whether a reader had to be released.
  bool fired() const {
    std::lock_guard lock(mutex_);
    return fired_;
  }

 private:
  void watch(std::chrono::seconds allowed) {
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, allowed, [this] { return finished_; })) return;
    fired_ = true;
    // Until the test is done: a released reader may open the next pipe.
    while (!finished_) {
      lock.unlock();
      for (const auto& pipe : pipes_) {
        int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
      }
      lock.lock();
      changed_.wait_for(lock, std::chrono::milliseconds(100), [this] { return finished_; });
    }
  }

  std::vector<std::filesystem::path> pipes_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool finished_ = false;
  bool fired_ = false;
  std::thread thread_;
};

}  // namespace testing_support
