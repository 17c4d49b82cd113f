// A second process for the tests of the application core.
//
//   ostravo_test_child lock [<file>]
//     Takes the single-instance lock (the application's own without a file);
//     prints "acquired" and holds it until its input ends, or prints
//     "already-running <pid>" and exits with 3.
//
//   ostravo_test_child count <database file>
//     Runs the real controller on a scripted interface "eth0" that moves 1000
//     bytes down and 100 up in every second of virtual time, as fast as it
//     can; after every tick it prints "counted <seconds> <all-time download>".
//     SIGTERM, SIGINT and SIGHUP end it as the application's quit does: the
//     history is saved and closed, "saved <all-time download>" is printed
//     and the program exits with 0.

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "Ostravo_Pro/Core/Controller.h"
#include "Ostravo_Pro/Core/SingleInstance.h"
#include "platform/core/Calendar.h"
#include "platform/kernel/proc/TerminationSignals.h"
#include "tests/Ostravo_Pro/FakeMonitors.h"
#include "tests/support/ScriptedNetworkSource.h"
#include "tests/support/VirtualRunLoop.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

int holdLock(const char* file) {
  auto instance = file ? Ostravo::SingleInstance::acquire(file) : Ostravo::SingleInstance::acquire();
  if (instance.alreadyRunning()) {
    std::printf("already-running %d\n", instance.holder().value_or(0));
    std::fflush(stdout);
    return 3;
  }
  std::printf("%s\n", instance.result() == Ostravo::SingleInstance::Result::acquired ? "acquired" : "unavailable");
  std::fflush(stdout);
  char c;
  while (::read(0, &c, 1) > 0) {
  }
  return 0;
}

int count(const char* file) {
  platform::ScopedTimeZone zone("UTC");
  testing_support::VirtualTimeEnvironment time;
  time.clock().setWall(1'700'000'000);
  auto source = std::make_shared<testing_support::ScriptedNetworkSource>();
  source->add("eth0");
  source->route("eth0");
  auto database = std::make_shared<Ostravo::Database>(file);
  testing_support::qtApplication();  // the controller makes the widget row

  Ostravo::Controller::Dependencies parts;
  parts.network = std::make_shared<Sondex::NetworkController>(source);
  parts.processor = std::make_shared<testing_support::FakeProcessorController>();
  parts.connections = std::make_shared<testing_support::FakeConnectionsController>();
  parts.database = database;
  parts.addressLookup = [](Sondex::Ip::Completion) {};
  auto controller = Ostravo::Controller::make(std::move(parts));
  auto total = [&] { return controller->container().store().valueAs<std::uint64_t>("N_TT_DL"); };

  bool quit = false;
  platform::kernel::TerminationSignals::install([&](int) {
    database->save();
    database->close();
    std::printf("saved %" PRIu64 "\n", total());
    std::fflush(stdout);
    quit = true;
  });
  for (long seconds = 1; !quit; ++seconds) {
    source->transfer("eth0", 1000, 100);
    time.advance(1.0);
    if (quit) break;
    std::printf("counted %ld %" PRIu64 "\n", seconds, total());
    std::fflush(stdout);
  }
  platform::kernel::TerminationSignals::uninstall();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "lock" && argc <= 3) return holdLock(argc == 3 ? argv[2] : nullptr);
  if (mode == "count" && argc == 3) return count(argv[2]);
  std::fprintf(stderr, "usage: %s lock [<file>] | count <database file>\n", argv[0]);
  return 2;
}
