/*
 * Covers a watch that calls a handler on a worker thread whenever a descriptor is readable. The
 * tests drive it with an eventfd and wait on a call counter for the handler to have run. What the
 * handler returns decides whether the watch goes on; the cases also end it by stop() from outside
 * and by destruction inside the handler.
 */
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/kernel/io/DescriptorWatch.h"
#include "tests/support/CallCounter.h"

using platform::kernel::DescriptorWatch;
using namespace std::chrono_literals;

namespace {

// An event descriptor the test makes readable by hand.
class Signal {
 public:
  // Non-blocking, so a take() with nothing waiting fails at once instead of hanging the worker.
  Signal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Signal() { ::close(fd_); }
  int fd() const { return fd_; }
  void raise() {
    std::uint64_t one = 1;
    ASSERT_EQ(::write(fd_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  }
  // Takes what is waiting, as a handler must.
  std::uint64_t take() {
    // One read returns the whole eventfd counter and resets it: two raises before a take() give a
    // single 2. A failed read gives 0.
    std::uint64_t count = 0;
    return ::read(fd_, &count, sizeof count) == sizeof count ? count : 0;
  }

 private:
  int fd_;
};

using Calls = testing_support::CallCounter;

TEST(DescriptorWatch, CallsTheHandlerOnItsWorkerEachTimeTheDescriptorIsReadable) {
  Signal signal;
  Calls calls;
  std::atomic<bool> onWorker{true};
  const auto testThread = std::this_thread::get_id();
  DescriptorWatch watch;
  ASSERT_TRUE(watch.start(signal.fd(), "test", [&] {
    if (std::this_thread::get_id() == testThread) onWorker = false;
    // Without this read the descriptor would stay readable and the exact counts below would not
    // hold.
    signal.take();
    calls.add();
    return DescriptorWatch::Next::keepWatching;
  }));
  EXPECT_TRUE(watch.isRunning());
  signal.raise();
  ASSERT_TRUE(calls.waitFor(1));
  // Raised only after the first call was counted, so that the two raises cannot merge into one
  // read.
  signal.raise();
  ASSERT_TRUE(calls.waitFor(2));
  watch.stop();
  EXPECT_FALSE(watch.isRunning());
  EXPECT_TRUE(onWorker);
  // Stopped: a readable descriptor calls nothing any more.
  signal.raise();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(calls.count(), 2);
  watch.stop();  // stopping again does nothing
}

TEST(DescriptorWatch, EndsWhenTheHandlerSaysSo) {
  Signal signal;
  Calls calls;
  DescriptorWatch watch;
  ASSERT_TRUE(watch.start(signal.fd(), "test", [&] {
    signal.take();
    calls.add();
    return DescriptorWatch::Next::stop;
  }));
  signal.raise();
  ASSERT_TRUE(calls.waitFor(1));
  // The handler counts before it returns, so the worker may still be finishing when waitFor()
  // comes back.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (watch.isRunning() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(watch.isRunning());
  signal.raise();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(calls.count(), 1);
}

TEST(DescriptorWatch, StopWakesAWorkerThatWaitsOnAQuietDescriptor) {
  Signal signal;
  DescriptorWatch watch;
  ASSERT_TRUE(watch.start(signal.fd(), "test", [] { return DescriptorWatch::Next::keepWatching; }));
  watch.stop();  // would hang if the worker could not be woken
  EXPECT_FALSE(watch.isRunning());
}

TEST(DescriptorWatch, CanBeStoppedAndDestroyedFromInsideItsHandler) {
  Signal signal;
  Calls calls;
  std::mutex mutex;
  auto watch = std::make_unique<DescriptorWatch>();
  DescriptorWatch* raw = watch.get();
  ASSERT_TRUE(raw->start(signal.fd(), "test", [&] {
    signal.take();
    {
      std::lock_guard lock(mutex);
      watch.reset();  // the watch goes while its handler runs
    }
    // Counted after the reset, so waitFor(1) below implies that the watch is already gone.
    calls.add();
    return DescriptorWatch::Next::keepWatching;
  }));
  signal.raise();
  ASSERT_TRUE(calls.waitFor(1));
  std::lock_guard lock(mutex);
  EXPECT_FALSE(watch);
}

}  // namespace
