/*
 * Sends desktop notifications over D-Bus without blocking the caller. The public methods wrap
 * their work in jobs, which enqueue appends to jobs_ and one worker thread runs in order, making
 * blocking bus calls and then invoking the callback on that thread. mutex_ guards jobs_ and
 * stopping_, and wake_ tells the worker that either has changed.
 */
#include "platform/qt/DBusNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "platform/core/Log.h"

namespace platform {

namespace {
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
}  // namespace

DBusNotificationCenter::DBusNotificationCenter(int timeoutMilliseconds, std::string applicationName)
    : timeoutMs_(timeoutMilliseconds), applicationName_(std::move(applicationName)) {
  // Started in the body, when all members exist, because run uses the mutex, the condition and the
  // queue at once.
  worker_ = std::thread([this] { run(); });
}

// Jobs still queued are run and their callbacks invoked before this returns, which can take up to
// the time-out for each one. It must not run inside a callback, since the worker cannot join
// itself.
DBusNotificationCenter::~DBusNotificationCenter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void DBusNotificationCenter::enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

void DBusNotificationCenter::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and every job has run
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Run without the lock, so a callback may queue further requests. A job must not throw: an
    // exception leaving the thread's function ends the process.
    job();
  }
}

bool DBusNotificationCenter::serviceAnswers() const {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage probe = QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetServerInformation");
  QDBusMessage reply = bus.call(probe, QDBus::Block, timeoutMs_);
  // A time-out or a missing service comes back as an error message, not as a reply.
  return reply.type() == QDBusMessage::ReplyMessage;
}

void DBusNotificationCenter::requestAuthorization(int,
                                                  std::function<void(bool, std::optional<NotificationError>)> done) {
  enqueue([this, done = std::move(done)] {
    bool granted = serviceAnswers();
    // A missing service is reported as not granted, without an error.
    if (done) done(granted, std::nullopt);
  });
}

void DBusNotificationCenter::getNotificationSettings(std::function<void(NotificationSettings)> done) {
  enqueue([this, done = std::move(done)] {
    NotificationSettings settings;
    if (serviceAnswers()) {
      settings.authorizationStatus = static_cast<int>(AuthorizationStatus::authorized);
      settings.alertStyle = static_cast<int>(AlertStyle::banner);
    } else {
      logInfo("platform/notifications", "no desktop notification service answers; notifications are not authorised");
      settings.authorizationStatus = static_cast<int>(AuthorizationStatus::denied);
      settings.alertStyle = static_cast<int>(AlertStyle::none);
    }
    if (done) done(settings);
  });
}

void DBusNotificationCenter::add(const NotificationRequest& request,
                                 std::function<void(std::optional<NotificationError>)> done) {
  // The request is copied because the caller's object may be gone when the job runs.
  enqueue([this, request, done = std::move(done)] {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    QVariantMap hints;
    if (!request.defaultSound) hints.insert("suppress-sound", true);
    // The order and types are those of Notify: 0 replaces no earlier notification, the empty
    // string means no icon, and -1 leaves the expiry to the service. The casts fix the D-Bus
    // types, which the call's signature must match.
    call << QString::fromStdString(applicationName_) << uint(0) << QString() << QString::fromStdString(request.title)
         << QString::fromStdString(request.body) << QStringList() << hints << int(-1);
    std::optional<NotificationError> error;
    if (!bus.isConnected()) {
      error = NotificationError{"no session bus"};
    } else {
      QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs_);
      if (reply.type() != QDBusMessage::ReplyMessage) error = NotificationError{reply.errorMessage().toStdString()};
    }
    if (done) done(std::move(error));
  });
}

}  // namespace platform
