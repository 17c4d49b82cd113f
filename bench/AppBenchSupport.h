#pragma once
// What the application's benchmarks share: a main that runs them inside a Qt
// application (offscreen unless QT_QPA_PLATFORM is set), with the program's
// resources and the main run loop installed as the program has them.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "Ostravo_Pro/Core/Resources.h"
#include "platform/core/Resources.h"
#include "platform/qt/QtRunLoop.h"

namespace app_bench {

inline int runAppBenchmarks(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  platform::setMainBundle(Ostravo::bundle());
  platform::installQtMainRunLoop();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace app_bench
