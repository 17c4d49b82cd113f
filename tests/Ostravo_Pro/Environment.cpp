// The application's surroundings for every test of this program: its own
// bundle as the main bundle, an English locale and a Qt application
// (offscreen), as the program sets them up at start.
#include <gtest/gtest.h>

#include "Ostravo_Pro/Core/Resources.h"
#include "platform/core/Locale.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

class ApplicationEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    platform::setMainBundle(Ostravo::bundle());
    platform::setCurrentLocale("en_US");
    testing_support::qtApplication();
  }
  void TearDown() override { platform::setCurrentLocale(""); }
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
