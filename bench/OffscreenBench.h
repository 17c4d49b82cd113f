#pragma once
// What the benchmarks of views share: a main that runs them under the
// offscreen platform (unless QT_QPA_PLATFORM is set) in the light appearance,
// and the virtual run loop that stands in for the main loop the queued draws
// and animations go to, advanced by the benchmarks themselves.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "platform/ui/Appearance.h"
#include "tests/support/VirtualRunLoop.h"

namespace offscreen_bench {

inline testing_support::VirtualTimeEnvironment& loop() {
  static testing_support::VirtualTimeEnvironment environment;
  return environment;
}

// Runs the program's benchmarks; with virtualTime the virtual run loop is
// the main loop from the start.
inline int runBenchmarks(int argc, char** argv, bool virtualTime) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  platform::setApplicationAppearance(platform::AppearanceName::light);
  if (virtualTime) loop();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace offscreen_bench
