#pragma once
// A private bus used as the system bus (its own dbus-daemon) with a mock
// BlueZ on it (python3-dbusmock's bluez5 template), for tests and
// benchmarks. DBUS_SYSTEM_BUS_ADDRESS points at it while the object lives,
// so nothing reaches the machine's own system bus. Needs a QCoreApplication.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Subprocess.h"

namespace testing_support {

// Runs the event loop until the condition holds or the time is up.
inline bool pumpEventsUntil(const std::function<bool()>& done, int milliseconds = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

class PrivateBlueZ {
 public:
  // With `withBlueZ` false only the bus is started (no org.bluez on it).
  explicit PrivateBlueZ(bool withBlueZ = true) {
    daemon_ = std::make_unique<Subprocess>("dbus-daemon",
                                           std::vector<std::string>{"--session", "--nofork", "--print-address=1"});
    auto line = daemon_->readLine(std::chrono::seconds(10));
    if (!line || line->empty()) {
      error_ = "dbus-daemon did not start";
      return;
    }
    address_ = *line;
    environment_.set("DBUS_SYSTEM_BUS_ADDRESS", address_);
    if (!withBlueZ) {
      ready_ = true;
      return;
    }
    mock_ = std::make_unique<Subprocess>("/usr/bin/python3",
                                         std::vector<std::string>{"-m", "dbusmock", "--system", "--template", "bluez5"},
                                         std::vector<std::string>{"DBUS_SYSTEM_BUS_ADDRESS=" + address_}, true);
    auto bus = QDBusConnection::connectToBus(QString::fromStdString(address_), "ostravo-test-watch");
    ready_ = pumpEventsUntil([&] { return bus.interface()->isServiceRegistered("org.bluez").value(); }, 15000);
    QDBusConnection::disconnectFromBus("ostravo-test-watch");
    if (!ready_) error_ = "the mock BlueZ (python3 -m dbusmock, package python3-dbusmock) did not start";
  }

  bool ready() const { return ready_; }
  const std::string& error() const { return error_; }
  const std::string& address() const { return address_; }

  // Runs the scene script (scene.py) with the arguments; its output.
  std::string scene(const std::vector<std::string>& arguments) const {
    std::vector<std::string> args{BLUEZ_SCENE};
    args.insert(args.end(), arguments.begin(), arguments.end());
    Subprocess script("/usr/bin/python3", args, {"DBUS_SYSTEM_BUS_ADDRESS=" + address_}, true);
    std::string out;
    while (auto line = script.readLine(std::chrono::seconds(30))) out += *line + "\n";
    script.wait();
    return out;
  }

 private:
  std::unique_ptr<Subprocess> daemon_;
  std::unique_ptr<Subprocess> mock_;
  ScopedEnvironment environment_;
  std::string address_;
  std::string error_;
  bool ready_ = false;
};

}  // namespace testing_support
