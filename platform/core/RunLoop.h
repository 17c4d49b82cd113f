#pragma once
// The main run loop: work handed over to the main thread, delayed calls and
// repeating timers. Timers keep firing while a menu is open. The desktop build
// installs the Qt implementation; tests install a virtual-time loop.

#include <functional>
#include <memory>

namespace platform {

class Timer {
 public:
  virtual ~Timer() = default;
  // Stops the timer for good and releases its call-back.
  virtual void invalidate() = 0;
  virtual bool isValid() const = 0;
  virtual double interval() const = 0;
};

class RunLoop {
 public:
  virtual ~RunLoop() = default;
  // Runs fn on the loop's thread as soon as it can; safe from any thread.
  virtual void post(std::function<void()> fn) = 0;
  // Runs fn once on the loop's thread after the given seconds; safe from any thread.
  virtual void postDelayed(double seconds, std::function<void()> fn) = 0;
  // Calls fn every `seconds` on the loop's thread until the timer is
  // invalidated. The loop keeps the timer (and so fn and what it holds)
  // alive while it is valid. Call on the loop's thread.
  virtual std::shared_ptr<Timer> scheduleRepeating(double seconds, std::function<void()> fn) = 0;
  // True when called on the loop's own thread.
  virtual bool isLoopThread() const = 0;
};

// The main run loop. Stops the program with a message if none is installed.
RunLoop& mainRunLoop();
bool hasMainRunLoop();
void setMainRunLoop(std::shared_ptr<RunLoop> loop);

// Runs fn on the main thread: at once when already there, otherwise posted.
void runOnMain(std::function<void()> fn);

}  // namespace platform
