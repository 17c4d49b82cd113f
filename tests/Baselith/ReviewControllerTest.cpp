/*
 * Drives the review prompt through its waiting time with a manual clock and a defaults store
 * rooted in a temporary folder. The first request for a key records a start time under a prefixed
 * name; later requests compare the clock with it, and a prompt sets a flag under the key itself.
 */
#include <gtest/gtest.h>

#include "Baselith/Foundation/ReviewController.h"
#include "platform/core/Clock.h"
#include "platform/core/StoreReview.h"
#include "tests/support/TempFolder.h"

using namespace Baselith;

namespace {
class ReviewControllerTest : public ::testing::Test {
 protected:
  testing_support::TempFolder folder;
  // Built from the folder's path, so folder has to be declared first; it is then also destroyed
  // last.
  platform::ScopedDefaultsRoot root{folder.path()};
  std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(1'700'000'000.0);
  platform::ScopedClock scopedClock{clock};
  // The request counter is global to the process, so each test counts from the value it found at
  // the start.
  std::size_t prompts() const { return platform::storeReviewRequestCount() - startCount; }
  std::size_t startCount = platform::storeReviewRequestCount();
};
}  // namespace

TEST_F(ReviewControllerTest, PromptsOncePerKeyAfterTheWaitingTime) {
  ReviewController controller;
  ASSERT_TRUE(controller.defaults());
  EXPECT_EQ(controller.defaults()->name(), "com.kelvane.appreviews");
  auto& suite = *controller.defaults();
  const std::string key = "com.kelvane.Ostravo";

  controller.requestReview(key);
  EXPECT_EQ(prompts(), 0u);
  EXPECT_EQ(suite.doubleValue("init_" + key), 1'700'000'000.0);

  // One second short of 259200, which is three days. The next advance reaches the limit exactly,
  // and that is already enough to prompt.
  clock->advance(259199);
  controller.requestReview(key);
  EXPECT_EQ(prompts(), 0u);
  EXPECT_EQ(suite.doubleValue("init_" + key), 1'700'000'000.0);  // unchanged
  EXPECT_FALSE(suite.boolValue(key));

  clock->advance(1);
  controller.requestReview(key);
  EXPECT_EQ(prompts(), 1u);
  EXPECT_EQ(suite.boolValue(key), true);
  clock->advance(1000000);
  controller.requestReview(key);
  EXPECT_EQ(prompts(), 1u);

  // The memory survives a new controller (and a restart).
  ReviewController again;
  again.requestReview(key);
  EXPECT_EQ(prompts(), 1u);
}

TEST_F(ReviewControllerTest, AbsentEmptyKeysClockSetBackAndCustomInterval) {
  ReviewController controller;
  auto& suite = *controller.defaults();
  controller.requestReview(std::nullopt);
  EXPECT_TRUE(suite.dictionaryRepresentation().empty());

  // An empty string counts as a key and gets a start time under the bare prefix, whereas an absent
  // key stores nothing.
  controller.requestReview(std::string());
  EXPECT_TRUE(suite.doubleValue("init_"));

  // The clock set back before the first request: nothing until it passes again.
  controller.requestReview(std::string("k"));
  clock->setWall(1'600'000'000.0);
  controller.requestReview(std::string("k"));
  // Still one second short of the original start. Had the earlier clock replaced the stored time,
  // about 100 million seconds would have passed and a prompt would appear.
  clock->setWall(1'700'000'000.0 + 259199);
  controller.requestReview(std::string("k"));
  EXPECT_EQ(prompts(), 0u);

  // A separate suite, prefix and interval: the wait for k starts anew here and ends after 59 + 1
  // seconds.
  ReviewController quick(platform::UserDefaults::suite("com.example.reviews"), "first", 60);
  quick.requestReview(std::string("k"));
  EXPECT_TRUE(quick.defaults()->doubleValue("first_k"));
  clock->advance(59);
  quick.requestReview(std::string("k"));
  EXPECT_EQ(prompts(), 0u);
  clock->advance(1);
  quick.requestReview(std::string("k"));
  EXPECT_EQ(prompts(), 1u);

  // With an interval of 0 the key would be due at once, but without a store nothing is due and no
  // prompt follows.
  ReviewController storeless(nullptr, "init", 0);
  storeless.requestReview(std::string("k"));
  EXPECT_FALSE(storeless.isDue("k"));
  EXPECT_EQ(prompts(), 1u);
}
