/*
 * Checks which addresses are handed to the desktop opener, and the byte unit constants. A
 * RecordingLauncher collects each launch with its program and arguments, so the Support tests
 * compare that list with the addresses they asked for.
 */
#include <gtest/gtest.h>

#include "Baselith/Foundation/Constants.h"
#include "Baselith/Foundation/Support.h"
#include "tests/support/RecordingLauncher.h"

using Baselith::Support;
using testing_support::RecordingLauncher;

TEST(Support, OpensTheMakersPagesOverHttps) {
  // Has to exist before the first open call, since the launches are read back from it.
  RecordingLauncher launcher;
  Support::openContactPage();
  Support::openFAQPage();
  ASSERT_EQ(launcher.launches.size(), 2u);
  EXPECT_EQ(launcher.launches[0].program, "xdg-open");
  EXPECT_EQ(launcher.launches[0].arguments, std::vector<std::string>{std::string(Support::contactPage)});
  EXPECT_EQ(launcher.launches[1].arguments, std::vector<std::string>{std::string(Support::faqPage)});
  for (auto page : {Support::contactPage, Support::faqPage}) {
    // The added slash matters: without it, a longer host name that merely begins with the site's
    // text would match too.
    EXPECT_TRUE(page.starts_with(std::string(Support::site) + "/")) << page;
    EXPECT_TRUE(page.starts_with("https://")) << page;
  }
}

TEST(Support, OpenIgnoresTextsThatAreNotWebOrMailAddresses) {
  RecordingLauncher launcher;
  Support::open("");
  Support::open("no address here");
  Support::open("file:///home");
  Support::open("mailto:help@ostravo.example");
  Support::open("https://ostravo.example/faq");
  // Five calls leave two launches, so the mail address, fourth in the calls, is at index 0.
  ASSERT_EQ(launcher.launches.size(), 2u);
  EXPECT_EQ(launcher.launches[0].arguments[0], "mailto:help@ostravo.example");
  EXPECT_EQ(launcher.launches[1].arguments[0], "https://ostravo.example/faq");
}

TEST(Constants, ByteUnitsArePowersOf1024And1000) {
  using C = Baselith::Constants;
  const std::int64_t binary[] = {C::kibibyte, C::mebibyte, C::gibibyte, C::tebibyte, C::pebibyte, C::exbibyte};
  const std::int64_t decimal[] = {C::kilobyte, C::megabyte, C::gigabyte, C::terabyte, C::petabyte, C::exabyte};
  std::int64_t expectedDecimal = 1;
  for (int i = 0; i < 6; ++i) {
    // The last round reaches 10^18, and the binary side 2^60; both still fit in a signed 64-bit
    // integer.
    expectedDecimal *= 1000;
    EXPECT_EQ(binary[i], std::int64_t{1} << (10 * (i + 1)));
    EXPECT_EQ(decimal[i], expectedDecimal);
  }
}
