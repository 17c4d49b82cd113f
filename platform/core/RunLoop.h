#pragma once
// The main run loop: work handed over to the main thread, delayed calls and
// repeating timers. Timers keep firing while a menu is open. The desktop build
// installs the Qt implementation; tests install a virtual-time loop.
//
// A loop ends once, on its own thread, before what it runs on goes away (the
// program's quit): from then on work posted to it from any thread is dropped
// (destroyed on the posting thread, never run), a delayed call never comes,
// no timer fires and a new timer is invalid from the start.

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
  // True when called on the loop's own thread; safe from any thread, also
  // after the loop has ended.
  virtual bool isLoopThread() const = 0;
  // Ends the loop for good (see above): work still queued is dropped, valid
  // timers are invalidated. Call on the loop's thread; a post running on
  // another thread at that moment is either queued before or dropped.
  virtual void end() = 0;
};

// The main run loop, usable from any thread for the whole life of the
// process: each call goes to the loop installed at that moment, kept alive
// for the call, and does nothing once the loop has been uninstalled or has
// ended. Stops the program with a message if no loop is installed when it
// is asked for.
RunLoop& mainRunLoop();
bool hasMainRunLoop();
void setMainRunLoop(std::shared_ptr<RunLoop> loop);
// Ends the installed main run loop (see RunLoop::end); on the main thread,
// at quit, after the last work that should still run has run.
void endMainRunLoop();

// Runs fn on the main thread: at once when already there, otherwise posted.
void runOnMain(std::function<void()> fn);

}  // namespace platform
