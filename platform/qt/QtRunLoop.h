#pragma once
// The main run loop on Qt's event loop. QTimer keeps firing while a menu's
// nested event loop runs, as the refresh timer must.
//
// The loop ends (RunLoop::end) when the program calls end() or, at the
// latest, when its context object starts to be destroyed; after that no
// thread reaches the context any more, so a worker's late answer is dropped
// instead of touching a destroyed application object.

#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/core/RunLoop.h"

namespace platform {

class QtRunLoop final : public RunLoop, public std::enable_shared_from_this<QtRunLoop> {
 public:
  // Uses the thread of the given object (normally the application object);
  // made on that thread.
  explicit QtRunLoop(QObject* context);
  ~QtRunLoop() override;

  void post(std::function<void()> fn) override;
  void postDelayed(double seconds, std::function<void()> fn) override;
  std::shared_ptr<Timer> scheduleRepeating(double seconds, std::function<void()> fn) override;
  bool isLoopThread() const override;
  void end() override;

 private:
  friend class QtTimer;
  void release(Timer* timer);

  const std::thread::id thread_;
  // Held while a post reaches the context, and while the loop ends, so the
  // context is never used once end() has returned.
  std::mutex contextMutex_;
  QObject* context_;  // null once ended
  std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
  QMetaObject::Connection contextGoes_;
  std::mutex timersMutex_;
  std::set<std::shared_ptr<Timer>> timers_;  // valid timers stay alive here
};

// Installs a QtRunLoop on the application object as the main run loop.
void installQtMainRunLoop();

}  // namespace platform
