#include "platform/qt/QtRunLoop.h"

#include <QCoreApplication>
#include <QThread>
#include <cmath>
#include <utility>

#include "platform/core/Log.h"

namespace platform {

namespace {
int toMilliseconds(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return 0;
  return static_cast<int>(std::min(seconds * 1000.0, 2.0e9));
}
}  // namespace

class QtTimer final : public Timer {
 public:
  // Invalid from the start without a context (the loop has ended).
  QtTimer(QtRunLoop* loop, QObject* context, double seconds, std::function<void()> fn)
      : loop_(loop), interval_(seconds) {
    if (!context) return;
    timer_ = new QTimer(context);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(toMilliseconds(seconds));
    QObject::connect(timer_, &QTimer::timeout, timer_, [fn = std::move(fn)] {
      // Keep the call-back alive even if it invalidates its own timer.
      auto keep = fn;
      keep();
    });
    timer_->start();
  }
  ~QtTimer() override { stop(); }

  void invalidate() override {
    if (!timer_) return;
    stop();
    loop_->release(this);
  }
  bool isValid() const override { return timer_ != nullptr; }
  double interval() const override { return interval_; }

  // Stops the Qt timer and lets it go; the timer is invalid afterwards.
  void stop() {
    if (!timer_) return;
    // Only its own thread may stop a timer; elsewhere its deletion stops it.
    if (timer_->thread() == QThread::currentThread()) timer_->stop();
    timer_->deleteLater();
    timer_ = nullptr;
  }

 private:
  QtRunLoop* loop_;
  double interval_;
  QTimer* timer_ = nullptr;
};

QtRunLoop::QtRunLoop(QObject* context) : thread_(std::this_thread::get_id()), context_(context) {
  // At the latest the loop ends when its context starts to go.
  contextGoes_ = QObject::connect(context, &QObject::destroyed, [this] { end(); });
}

QtRunLoop::~QtRunLoop() {
  QObject::disconnect(contextGoes_);
  if (isLoopThread()) {
    end();
    return;
  }
  // The last holder was a worker: the context is no longer reached, and the
  // timers are left to their own thread.
  std::lock_guard lock(contextMutex_);
  context_ = nullptr;
}

void QtRunLoop::post(std::function<void()> fn) {
  std::unique_lock lock(contextMutex_);
  if (!context_) {
    lock.unlock();
    fn = nullptr;  // dropped here, outside the lock: its captures may post in turn
    return;
  }
  QMetaObject::invokeMethod(context_, std::move(fn), Qt::QueuedConnection);
}

void QtRunLoop::postDelayed(double seconds, std::function<void()> fn) {
  const int ms = toMilliseconds(seconds);
  std::unique_lock lock(contextMutex_);
  if (!context_) {
    lock.unlock();
    fn = nullptr;
    return;
  }
  // Delivered on the loop's thread while the context lives. The timer is the
  // context's child, so it goes with it; one that comes due after the end
  // does nothing.
  QObject* context = context_;
  QMetaObject::invokeMethod(
      context,
      [context, ended = ended_, ms, fn = std::move(fn)]() mutable {
        auto* timer = new QTimer(context);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, ended, fn = std::move(fn)] {
          timer->deleteLater();
          if (!*ended) fn();
        });
        timer->start(ms);
      },
      Qt::QueuedConnection);
}

std::shared_ptr<Timer> QtRunLoop::scheduleRepeating(double seconds, std::function<void()> fn) {
  // context_ changes only on this thread.
  auto timer = std::make_shared<QtTimer>(this, context_, seconds, std::move(fn));
  if (!timer->isValid()) return timer;
  std::lock_guard lock(timersMutex_);
  timers_.insert(timer);
  return timer;
}

void QtRunLoop::release(Timer* timer) {
  std::shared_ptr<Timer> keep;  // destroyed after the lock is released
  std::lock_guard lock(timersMutex_);
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->get() == timer) {
      keep = *it;
      timers_.erase(it);
      break;
    }
  }
}

bool QtRunLoop::isLoopThread() const { return std::this_thread::get_id() == thread_; }

void QtRunLoop::end() {
  QObject* context = nullptr;
  {
    std::lock_guard lock(contextMutex_);
    context = std::exchange(context_, nullptr);
  }
  *ended_ = true;
  if (!context) return;
  QObject::disconnect(contextGoes_);
  std::set<std::shared_ptr<Timer>> timers;
  {
    std::lock_guard lock(timersMutex_);
    timers.swap(timers_);
  }
  for (const auto& timer : timers) static_cast<QtTimer*>(timer.get())->stop();
  // Work posted before the end and not run yet goes now, on this thread.
  QCoreApplication::removePostedEvents(context, QEvent::MetaCall);
}

void installQtMainRunLoop() {
  auto* app = QCoreApplication::instance();
  if (!app) fatal("platform/runloop", "installQtMainRunLoop needs a QCoreApplication");
  setMainRunLoop(std::make_shared<QtRunLoop>(app));
}

}  // namespace platform
