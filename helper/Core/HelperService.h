#pragma once
// The helper program's side of the exchange with the application, on the
// user's session bus.
//
// - start() claims the bus name "com.kelvane.helper" (the application takes
//   answers only from its owner); when another helper owns it, start()
//   fails and this one should quit. Then it listens for "RequestTraffic" and
//   "TerminateHelper" and posts "HelperStarted".
// - "RequestTraffic": takes a sample, writes it under "traffic" in the
//   shared store, then posts "ResponseTraffic". A sample equal to the list
//   last written is not written again (the store already holds it). Within
//   the minimum interval after a sample, one more request is answered with
//   the list already written and further ones are not answered at all, so a
//   flood of requests can keep neither the helper nor its readers busy.
// - "TerminateHelper" (from a program of the same user, as every
//   notification) calls the quit function.
// - stop() posts "HelperStopped" and gives the bus name back; it waits for
//   the bus to confirm, so the notification has left before the program
//   ends. The destructor stops a started service.
// Runs on the thread of the Qt event loop.

#include <QDBusConnection>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Auxilo/Shared/HelperDataModel.h"
#include "Auxilo/Shared/Records.h"
#include "platform/qt/DistributedNotificationCenter.h"

namespace Helper {

class HelperService {
 public:
  using Sampler = std::function<std::vector<Auxilo::ProcessTrafficInfo>()>;
  // Seconds since some fixed moment (a monotonic clock).
  using Clock = std::function<double()>;

  HelperService(QDBusConnection connection, platform::DistributedNotificationCenter& center,
                std::shared_ptr<Auxilo::IHelperDataModel> store, Sampler sampler, std::function<void()> quit,
                double minimumInterval = 0.1, Clock clock = {});
  ~HelperService();
  HelperService(const HelperService&) = delete;
  HelperService& operator=(const HelperService&) = delete;

  // False when there is no bus or another helper owns the name.
  bool start();
  void stop();
  bool isStarted() const { return started_; }

  // Answers one request (what "RequestTraffic" does).
  void answerTrafficRequest();
  std::size_t samplesTaken() const { return samples_; }
  std::size_t storeWrites() const { return writes_; }

 private:
  QDBusConnection connection_;
  platform::DistributedNotificationCenter& center_;
  std::shared_ptr<Auxilo::IHelperDataModel> store_;
  Sampler sampler_;
  std::function<void()> quit_;
  double minimumInterval_;
  Clock clock_;
  bool started_ = false;
  std::optional<double> lastSample_;
  bool answeredAgain_ = false;
  std::optional<std::vector<Auxilo::ProcessTrafficInfo>> written_;
  std::size_t samples_ = 0;
  std::size_t writes_ = 0;
};

}  // namespace Helper
