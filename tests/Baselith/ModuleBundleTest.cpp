#include <gtest/gtest.h>

#include "Baselith/Foundation/Resources.h"

OSTRAVO_MODULE_BUNDLE(EmptyFixture);

TEST(ModuleBundle, EachModuleReachesItsOwnCompiledInBundle) {
  const auto& bundle = Baselith::bundle();
  EXPECT_EQ(bundle.name(), "Baselith_Baselith");
  EXPECT_EQ(&bundle, &Baselith::bundle());
  EXPECT_TRUE(bundle.data("symbols/network.svg"));
  EXPECT_TRUE(bundle.data("placeholder/symbol.svg"));
  EXPECT_EQ(bundle.localizedString("NO_SUCH_KEY"), "NO_SUCH_KEY");

  // A module without a resources folder gets an empty bundle: lookups fall
  // back to the key instead of failing.
  const auto& empty = EmptyFixture::bundle();
  EXPECT_EQ(empty.name(), "EmptyFixture_EmptyFixture");
  EXPECT_TRUE(empty.paths().empty());
  EXPECT_EQ(empty.localizedString("SOME_KEY"), "SOME_KEY");
}
