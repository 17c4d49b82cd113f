#include "platform/qt/QtRunLoop.h"

#include <QCoreApplication>
#include <cmath>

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
  QtTimer(QtRunLoop* loop, double seconds, std::function<void()> fn) : loop_(loop), interval_(seconds) {
    timer_ = new QTimer(loop->context_);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(toMilliseconds(seconds));
    QObject::connect(timer_, &QTimer::timeout, timer_, [this, fn = std::move(fn)] {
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

 private:
  void stop() {
    if (!timer_) return;
    timer_->stop();
    timer_->deleteLater();
    timer_ = nullptr;
  }
  QtRunLoop* loop_;
  double interval_;
  QTimer* timer_ = nullptr;
};

QtRunLoop::QtRunLoop(QObject* context) : context_(context) {}

QtRunLoop::~QtRunLoop() {
  std::lock_guard lock(timersMutex_);
  timers_.clear();
}

void QtRunLoop::post(std::function<void()> fn) {
  QMetaObject::invokeMethod(context_, std::move(fn), Qt::QueuedConnection);
}

void QtRunLoop::postDelayed(double seconds, std::function<void()> fn) {
  int ms = toMilliseconds(seconds);
  auto* context = context_;
  post([context, ms, fn = std::move(fn)]() mutable { QTimer::singleShot(ms, context, std::move(fn)); });
}

std::shared_ptr<Timer> QtRunLoop::scheduleRepeating(double seconds, std::function<void()> fn) {
  auto timer = std::make_shared<QtTimer>(this, seconds, std::move(fn));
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

bool QtRunLoop::isLoopThread() const { return QThread::currentThread() == context_->thread(); }

void installQtMainRunLoop() {
  auto* app = QCoreApplication::instance();
  if (!app) fatal("platform/runloop", "installQtMainRunLoop needs a QCoreApplication");
  setMainRunLoop(std::make_shared<QtRunLoop>(app));
}

}  // namespace platform
