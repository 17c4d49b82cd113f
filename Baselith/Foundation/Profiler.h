#pragma once
// Measures how long named sections of code take and writes one line per
// ended section to standard output: "<name>: <milliseconds, 5 decimals> ms".
// Sections are kept in one process-wide table and may be started and
// stopped from any thread. Durations come from the monotonic clock.

#include <string>

namespace Baselith {

struct Profiler {
  static constexpr const char* defaultName = "Profiler";

  // Starts (or restarts) the section.
  static void start(const std::string& name);
  static void startDefault();
  // Ends the section and writes its line; nothing when it is not running.
  static void stop(const std::string& name);
  // Ends the one running section; with none or several running it only logs
  // a warning, since it could not tell which one is meant.
  static void stopSingle();
};

}  // namespace Baselith
