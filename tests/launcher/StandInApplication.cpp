// Stands in for Ostravo in the launcher tests: at launch it appends a line
// to the file named by $OSTRAVO_TEST_RECORD and, as Ostravo's login-item
// controller does, tells a running launcher to quit ("killme" with the
// application's identifier). Then it runs until it is terminated.

#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <fstream>

#include "Hostara/LoginItems/AutoStartController.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (const char* record = std::getenv("OSTRAVO_TEST_RECORD")) {
    std::ofstream(record, std::ios::app) << "started " << ::getpid() << "\n";
  }
  Hostara::LoginItemAutoStartController autoStart("com.kelvane.Mac.Ostravo", "com.kelvane.OstravoLauncher");
  QTimer::singleShot(0, [&] { autoStart.handleApplicationLaunch(); });
  return app.exec();
}
