#pragma once
// What the D-Bus test programs share (each runs inside dbus-run-session): a
// Qt core application made before the tests, and an event-loop pump.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/Eventually.h"

namespace testing_support {

class DBusTestApplication : public ::testing::Environment {
 public:
  explicit DBusTestApplication(std::string name) : name_(std::move(name)) {}

  void SetUp() override {
    argv_[0] = name_.data();
    app_ = std::make_unique<QCoreApplication>(argc_, argv_);
    // QtDBus holds back what a new connection receives until the event loop
    // has run once (and may then reorder it): done before the tests.
    QDBusConnection::sessionBus();
    QCoreApplication::processEvents();
  }
  void TearDown() override { app_.reset(); }

 private:
  std::string name_;
  int argc_ = 1;
  char* argv_[2] = {nullptr, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};

// Runs the event loop until the condition holds or the time is up: between
// two checks it sleeps until an event comes (at most 10 ms).
inline bool pumpUntil(const std::function<bool()>& done, int milliseconds = 15000) {
  QTimer tick;
  tick.start(10);
  return eventually(done, std::chrono::milliseconds(milliseconds),
                    [] { QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents); });
}

// Gives notifications that are on their way time to arrive.
inline void settle() {
  pumpUntil([] { return false; }, 300);
}

}  // namespace testing_support

// Makes the test program's application; once per program.
#define OSTRAVO_DBUS_TEST_APPLICATION(name)                        \
  [[maybe_unused]] static auto* const ostravoDBusTestEnvironment = \
      ::testing::AddGlobalTestEnvironment(new ::testing_support::DBusTestApplication(name))
