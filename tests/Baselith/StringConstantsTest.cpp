/*
 * Pins the two shared texts: the empty string and a dash.
 */
#include <gtest/gtest.h>

#include "Baselith/Foundation/StringConstants.h"

TEST(StringConstants, EmptyAndPlaceholder) {
  EXPECT_EQ(Baselith::StringConstants::empty(), "");
  EXPECT_EQ(Baselith::StringConstants::placeholder(), "-");
}
