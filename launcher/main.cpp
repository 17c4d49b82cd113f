// OstravoLauncher: starts Ostravo at login unless it already runs, and quits
// when Ostravo tells it to (see Delegate/AppDelegate.h).

#include <QCoreApplication>
#include <QTimer>
#include <string>
#include <vector>

#include "launcher/Delegate/AppDelegate.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  Launcher::AppDelegate delegate(arguments, [](int status) { QCoreApplication::exit(status); });
  QTimer::singleShot(0, [&delegate] { delegate.applicationDidFinishLaunching(); });
  return app.exec();
}
