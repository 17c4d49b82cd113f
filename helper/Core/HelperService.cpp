/*
 * Answers traffic requests from the session bus by sampling, storing and notifying, in that order.
 * start() takes the bus name and registers the observers; each request then runs
 * answerTrafficRequest(), which decides from lastSample_ and answeredAgain_ whether to sample,
 * repeat the notification or stay silent. stop() undoes start() and can be called at any time. The
 * notification center is held by reference and must outlive the service, whose destructor still
 * uses it.
 */
#include "helper/Core/HelperService.h"

#include <QDBusConnectionInterface>

#include "Auxilo/Shared/HelperNotifications.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"

namespace Helper {

namespace {
constexpr const char* kCategory = "helper/service";
}

using Auxilo::HelperNotifications;

HelperService::HelperService(QDBusConnection connection, platform::DistributedNotificationCenter& center,
                             std::shared_ptr<Auxilo::IHelperDataModel> store, Sampler sampler,
                             std::function<void()> quit, double minimumInterval, Clock clock)
    : connection_(std::move(connection)),
      center_(center),
      store_(std::move(store)),
      sampler_(std::move(sampler)),
      quit_(std::move(quit)),
      minimumInterval_(minimumInterval),
      clock_(clock ? std::move(clock) : Clock([] { return platform::clock().monotonic(); })) {}

HelperService::~HelperService() { stop(); }

bool HelperService::start() {
  if (started_) return true;
  if (!connection_.isConnected() || !connection_.interface()) {
    platform::logError(kCategory, "no session bus");
    return false;
  }
  // With DontQueueService a second helper is refused at once instead of waiting for the name to
  // fall free.
  auto reply = connection_.interface()->registerService(Auxilo::PylotheConstants::helperIdentifier,
                                                        QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
    platform::logWarning(kCategory, "another helper already runs (the bus name {} is taken)",
                         Auxilo::PylotheConstants::helperIdentifier);
    return false;
  }
  started_ = true;
  // Observers come before the HelperStarted post, so a request sent in reply to it finds a
  // listener.
  center_.addObserver(this, HelperNotifications::requestTraffic(), std::nullopt,
                      [this](const platform::DistributedNotification&) { answerTrafficRequest(); });
  center_.addObserver(this, HelperNotifications::terminateHelper(), std::nullopt,
                      [this](const platform::DistributedNotification&) {
                        platform::logInfo(kCategory, "asked to quit");
                        if (quit_) quit_();
                      });
  center_.post(HelperNotifications::helperStarted(), std::nullopt);
  return true;
}

void HelperService::stop() {
  if (!started_) return;
  // Cleared first, so a later call, such as the destructor's, does nothing.
  started_ = false;
  // The observers capture this and must not outlive the service.
  center_.removeObserver(this, std::nullopt);
  center_.post(HelperNotifications::helperStopped(), std::nullopt);
  // A call that waits for the bus: the notification above is on its way
  // once the bus has answered (messages of one connection keep their order).
  if (connection_.isConnected() && connection_.interface()) {
    connection_.interface()->unregisterService(Auxilo::PylotheConstants::helperIdentifier);
  }
}

void HelperService::answerTrafficRequest() {
  double now = clock_();
  // With an interval of 0.1 and a sample at 5.00, a request at 5.05 is answered from the store,
  // one at 5.08 is ignored and one at 5.12 samples again. A clock that went backwards also
  // samples, rather than blocking until it catches up.
  if (!lastSample_ || now - *lastSample_ >= minimumInterval_ || now < *lastSample_) {
    lastSample_ = now;
    answeredAgain_ = false;
    ++samples_;
    auto list = sampler_();
    // Before the first write written_ holds nothing and differs from every list, so even an empty
    // first sample is stored.
    if (list != written_) {
      ++writes_;
      store_->setTraffic(list);
      written_ = std::move(list);
    }
  } else if (answeredAgain_) {
    return;
  } else {
    answeredAgain_ = true;
  }
  // Posted after the store is written, so whoever reacts to it reads the new list; an unchanged
  // sample is announced as well.
  center_.post(HelperNotifications::responseTraffic(), std::nullopt);
}

}  // namespace Helper
