#pragma once
// The main run loop on Qt's event loop. QTimer keeps firing while a menu's
// nested event loop runs, as the refresh timer must.

#include <QObject>
#include <QThread>
#include <QTimer>
#include <mutex>
#include <set>

#include "platform/core/RunLoop.h"

namespace platform {

class QtRunLoop final : public RunLoop, public std::enable_shared_from_this<QtRunLoop> {
 public:
  // Uses the thread of the given object (normally the application object).
  explicit QtRunLoop(QObject* context);
  ~QtRunLoop() override;

  void post(std::function<void()> fn) override;
  void postDelayed(double seconds, std::function<void()> fn) override;
  std::shared_ptr<Timer> scheduleRepeating(double seconds, std::function<void()> fn) override;
  bool isLoopThread() const override;

 private:
  friend class QtTimer;
  void release(Timer* timer);

  QObject* context_;
  std::mutex timersMutex_;
  std::set<std::shared_ptr<Timer>> timers_;  // valid timers stay alive here
};

// Installs a QtRunLoop on the application object as the main run loop.
void installQtMainRunLoop();

}  // namespace platform
