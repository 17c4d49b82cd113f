/*
 * Runs a handler on a worker thread when a descriptor has something to report. start() builds a
 * fresh State and hands it to the thread, whose loop polls the wake descriptor and the caller's
 * one together. stop() sets a flag, wakes the poll and joins; start() and the destructor use it to
 * finish an earlier worker.
 */
#include "platform/kernel/io/DescriptorWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "platform/core/Log.h"

namespace platform::kernel {

// Shared by the watch and its worker, so a worker that outlives its watch
// (stopped from inside the handler) never touches freed memory.
struct DescriptorWatch::State {
  int fd = -1;
  int wakeFd = -1;
  std::string logCategory;
  Handler handler;
  std::atomic<bool> stopping{false};
  std::atomic<bool> running{false};

  ~State() {
    if (wakeFd >= 0) ::close(wakeFd);
  }

  void run() {
    pollfd fds[2] = {{wakeFd, POLLIN, 0}, {fd, POLLIN, 0}};
    while (!stopping.load()) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        logWarning(logCategory, "waiting for data stopped: {}", std::strerror(errno));
        break;
      }
      // The wake descriptor is looked at before the data, so when both are ready the handler is
      // not called again.
      if (stopping.load() || fds[0].revents != 0) break;
      if (fds[1].revents == 0) continue;
      if (handler() == Next::stop) break;
    }
    running.store(false);
  }
};

DescriptorWatch::~DescriptorWatch() { stop(); }

bool DescriptorWatch::start(int fd, std::string logCategory, Handler onReadable) {
  stop();
  auto state = std::make_shared<State>();
  state->fd = fd;
  state->logCategory = std::move(logCategory);
  state->handler = std::move(onReadable);
  state->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state->wakeFd < 0) {
    error_ = errno;
    return false;
  }
  state->running.store(true);
  try {
    worker_ = std::thread([state] { state->run(); });
  } catch (const std::system_error& failure) {
    error_ = failure.code().value();
    return false;
  }
  error_ = 0;
  // Kept only once the thread exists: after a failed start the watch has no state, stop() returns
  // at once, and the wake descriptor closes with the dropped State.
  state_ = std::move(state);
  return true;
}

void DescriptorWatch::stop() {
  if (!state_) return;
  // The flag goes up before the write, so a woken worker finds it set.
  state_->stopping.store(true);
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(state_->wakeFd, &one, sizeof one);
  if (worker_.joinable()) {
    if (worker_.get_id() == std::this_thread::get_id()) {
      worker_.detach();  // from inside the handler: the worker ends right after it
    } else {
      worker_.join();
    }
  }
  state_.reset();
}

bool DescriptorWatch::isRunning() const { return state_ && state_->running.load(); }

}  // namespace platform::kernel
