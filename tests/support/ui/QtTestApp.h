#pragma once
// The one QApplication of a drawing test program (offscreen unless the
// environment chose a platform), and a guard that restores the appearance.

#include <QApplication>

namespace testing_support {

QApplication& qtApplication();

// Fixes the application's appearance for a test and follows the desktop again afterwards.
class ScopedAppearance {
 public:
  explicit ScopedAppearance(const char* name);
  ~ScopedAppearance();
};

}  // namespace testing_support
