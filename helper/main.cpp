// SentrelAgent: the helper program that measures the TCP traffic of each of
// the user's processes for Ostravo. It runs in the user's session, answers
// "RequestTraffic" and "TerminateHelper" on the session bus and writes the
// store it shares with Ostravo (see Core/HelperService.h). SIGTERM, SIGINT
// and SIGHUP end it as "TerminateHelper" does.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Auxilo/Shared/HelperDataModel.h"
#include "helper/Core/HelperService.h"
#include "helper/Core/TrafficMeter.h"
#include "platform/core/Log.h"
#include "platform/kernel/proc/TerminationSignals.h"
#include "platform/qt/DistributedNotificationCenter.h"
#include "platform/qt/QtRunLoop.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("SentrelAgent %s\n", OSTRAVO_HELPER_VERSION);
      return 0;
    }
  }

  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("SentrelAgent");
  platform::installQtMainRunLoop();
  platform::kernel::TerminationSignals::install([](int) { QCoreApplication::exit(0); });

  auto connection = QDBusConnection::sessionBus();
  if (!connection.isConnected()) {
    platform::logError("helper/app", "no session bus; the helper cannot run");
    platform::kernel::TerminationSignals::uninstall();
    return 1;
  }
  auto store = std::make_shared<Auxilo::HelperDataModel>();
  if (!store->userDefaults()) {
    platform::logError("helper/app", "no usable runtime folder (XDG_RUNTIME_DIR) for the store shared with Ostravo");
    platform::kernel::TerminationSignals::uninstall();
    return 1;
  }
  auto meter = std::make_shared<Helper::TrafficMeter>();
  Helper::HelperService service(
      connection, platform::DistributedNotificationCenter::defaultCenter(), store, [meter] { return meter->sample(); },
      [] { QCoreApplication::exit(0); });

  int status = 0;
  QTimer::singleShot(0, [&] {
    if (!service.start()) QCoreApplication::exit(0);
  });
  status = QCoreApplication::exec();
  service.stop();
  platform::kernel::TerminationSignals::uninstall();
  return status;
}
