// What several threads share: the kept system facts (computed once, even
// when the first reads come at the same moment; assignments and reads in
// parallel) and the model catalogue's cache.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Hostara/System/MacDevices.h"
#include "Hostara/System/MacSystem.h"
#include "tests/support/Threads.h"

using namespace Hostara;

TEST(MacSystemThreads, KeptFactsAreComputedOnceAndReplacedSafely) {
  std::vector<std::string> seen(testing_support::kThreads);
  testing_support::onThreads([&](int i) { seen[i] = MacSystem::hostName(); });
  for (auto& name : seen) EXPECT_EQ(name, seen[0]);

  testing_support::onThreads([&](int i) {
    for (int n = 0; n < 100; ++n) {
      if (i % 2) {
        MacSystem::setModel("model " + std::to_string(i));
      } else {
        seen[i] = MacSystem::model();
      }
    }
  });
  EXPECT_EQ(MacSystem::model().substr(0, 6), "model ");
}

TEST(MacDevicesThreads, TheCacheIsSharedSafely) {
  MacDeviceCatalogue catalogue([] {
    return std::optional<std::string>(R"([{"model":"A1,1","description":"a"},{"model":"B1,1","description":"b"}])");
  });
  std::vector<std::string> found(testing_support::kThreads);
  testing_support::onThreads([&](int i) {
    for (int n = 0; n < 50; ++n) found[i] = catalogue.device(n % 2 ? "A1,1" : "B1,1")->description;
  });
  for (auto& text : found) EXPECT_EQ(text, "a");
}
