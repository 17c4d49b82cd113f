// The build folder is laid out as an install: every desktop entry in its
// share/applications/ names the application's icon, and the icon is there,
// in the hicolor theme of its share/icons/.

#include <gmock/gmock.h>

#include "Ostravo_Pro/Core/Resources.h"
#include "platform/qt/DesktopEntry.h"
#include "tests/support/InstalledIcons.h"

namespace {

TEST(BuildFolderIcons, EveryDesktopEntryNamesAnIconThatIsThere) {
  EXPECT_THAT(testing_support::entriesWithoutTheirIcon(OSTRAVO_BUILD_DIR), testing::IsEmpty());
  // The application's entry names the icon the program draws its windows with.
  auto entry = platform::DesktopEntry::load(std::filesystem::path(OSTRAVO_BUILD_DIR) / "share" / "applications" /
                                            "com.kelvane.Mac.Ostravo.desktop");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->value("Icon"), Ostravo::kApplicationIconName);
}

}  // namespace
