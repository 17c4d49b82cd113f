// SentrelAgent: the helper program that measures the TCP traffic of each of
// the user's processes for Ostravo. It runs in the user's session, answers
// "RequestTraffic" and "TerminateHelper" on the session bus and writes the
// store it shares with Ostravo (see Core/HelperService.h). SIGTERM, SIGINT
// and SIGHUP end it as "TerminateHelper" does.

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Auxilo/Shared/HelperDataModel.h"
#include "helper/Core/HelperService.h"
#include "helper/Core/TrafficMeter.h"
#include "platform/core/Log.h"
#include "platform/qt/DistributedNotificationCenter.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("SentrelAgent %s\n", OSTRAVO_HELPER_VERSION);
      return 0;
    }
  }

  // The ending signals arrive through a descriptor the event loop watches.
  sigset_t ending;
  sigemptyset(&ending);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, signal);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  int signalFd = ::signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK);

  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("SentrelAgent");

  auto connection = QDBusConnection::sessionBus();
  if (!connection.isConnected()) {
    platform::logError("helper", "no session bus; the helper cannot run");
    return 1;
  }
  auto store = std::make_shared<Auxilo::HelperDataModel>();
  if (!store->userDefaults()) {
    platform::logError("helper", "no runtime folder (XDG_RUNTIME_DIR) for the store shared with Ostravo");
    return 1;
  }
  auto meter = std::make_shared<Helper::TrafficMeter>();
  Helper::HelperService service(
      connection, platform::DistributedNotificationCenter::defaultCenter(), store,
      [meter] { return meter->sample(); },
      [] { QCoreApplication::exit(0); });

  std::unique_ptr<QSocketNotifier> notifier;
  if (signalFd >= 0) {
    notifier = std::make_unique<QSocketNotifier>(signalFd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [signalFd] {
      signalfd_siginfo info;
      while (::read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      }
      QCoreApplication::exit(0);
    });
  }

  int status = 0;
  QTimer::singleShot(0, [&] {
    if (!service.start()) QCoreApplication::exit(0);
  });
  status = QCoreApplication::exec();
  service.stop();
  notifier.reset();
  if (signalFd >= 0) ::close(signalFd);
  return status;
}
