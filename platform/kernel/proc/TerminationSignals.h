#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into an ordinary call on the main run
// loop, so a program can end as it does when the user quits (saving its data
// first) instead of dying where the signal hit.
//
// The signal handler only writes the signal's number into a pipe (the one
// thing a handler may safely do); a DescriptorWatch reads the pipe and posts
// the call to platform::mainRunLoop(). A program installs it once its run
// loop exists:
//   platform::kernel::TerminationSignals::install([](int) { /* quit as the menu does */ });

#include <functional>

namespace platform::kernel {

class TerminationSignals {
 public:
  using Handler = std::function<void(int signal)>;

  // Catches the three signals from now on; each arrival calls the handler on
  // the main run loop with the signal's number. Installing again replaces
  // the handler. False (with a log line) when the pipe or the thread could
  // not be made; the signals then keep their default effect.
  static bool install(Handler handler);
  // Gives the signals their default effect back and ends the thread.
  static void uninstall();
};

}  // namespace platform::kernel
