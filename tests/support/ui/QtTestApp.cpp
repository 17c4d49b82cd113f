/*
 * Builds the shared QApplication on the first call and sets the application's appearance for a
 * guard's lifetime.
 */
#include "tests/support/ui/QtTestApp.h"

#include "platform/ui/Appearance.h"

namespace testing_support {

QApplication& qtApplication() {
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and uses argv throughout its life, so these are
    // static.
    static int argc = 1;
    static char name[] = "ostravo-test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

ScopedAppearance::ScopedAppearance(const char* name) { platform::setApplicationAppearance(name); }
ScopedAppearance::~ScopedAppearance() { platform::setApplicationAppearance(""); }

}  // namespace testing_support
