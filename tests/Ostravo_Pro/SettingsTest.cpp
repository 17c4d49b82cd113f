#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "Ostravo_Pro/Core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

using namespace Ostravo;
using platform::PlistValue;

namespace {

class SettingsTest : public testing::Test {
 protected:
  SettingsTest() : root_(folder_.path()) { Settings::resetCache(); }
  ~SettingsTest() override { Settings::resetCache(); }

  std::shared_ptr<platform::UserDefaults> suite() { return platform::UserDefaults::standard(); }

  testing_support::TempFolder folder_;
  platform::ScopedDefaultsRoot root_;
};

TEST_F(SettingsTest, FreshInstallationReadsTheDefaults) {
  EXPECT_EQ(Settings::interval(), 1.0);
  EXPECT_EQ(Settings::textAlignment(), 0);
  EXPECT_EQ(Settings::menuBarString(), "1,N_S_UL,N_S_DL");
  EXPECT_EQ(Settings::customAdapter(), std::nullopt);
  for (const Setting<bool>* read :
       {&Settings::bitMode, &Settings::iconOnly, &Settings::boldFont, &Settings::showIp, &Settings::autoStartServer,
        &Settings::autoQuitServer, &Settings::resolveHost, &Settings::resolveProtocol, &Settings::disableProcesses,
        &Settings::overlayOnStart, &Settings::wasStarted}) {
    EXPECT_FALSE((*read)()) << read->key;
  }
  EXPECT_EQ(Settings::externalIp(), std::nullopt);
  EXPECT_EQ(Settings::countryCode(), std::nullopt);
}

TEST_F(SettingsTest, StoredValuesAreRead) {
  suite()->set(Settings::interval.key, 0.5);
  suite()->set(Settings::textAlignment.key, 2);
  suite()->set(Settings::bitMode.key, true);
  suite()->set(Settings::iconOnly.key, 1);  // an integer switch, as older writers stored it
  suite()->set(Settings::menuBarString.key, "0,N_TD_DL;4");
  suite()->set(Settings::customAdapter.key, "wlan0");
  suite()->set(Settings::disableProcesses.key, true);
  EXPECT_EQ(Settings::interval(), 0.5);
  EXPECT_EQ(Settings::textAlignment(), 2);
  EXPECT_TRUE(Settings::bitMode());
  EXPECT_TRUE(Settings::iconOnly());
  EXPECT_EQ(Settings::menuBarString(), "0,N_TD_DL;4");
  EXPECT_EQ(Settings::customAdapter(), "wlan0");
  EXPECT_TRUE(Settings::disableProcesses());

  Settings::resetCache();
  suite()->set(Settings::interval.key, 2);  // a whole number counts as seconds too
  EXPECT_EQ(Settings::interval(), 2.0);
}

struct BadValue {
  const char* key;
  PlistValue stored;
  const char* logFragment;
};

TEST_F(SettingsTest, BadStoredValuesFallBackToTheDefaultWithALogLine) {
  const BadValue cases[] = {
      {Settings::interval.key, 3.0, "refresh interval 3 s"},
      {Settings::interval.key, -1.0, "refresh interval -1 s"},
      {Settings::interval.key, 0.25, "refresh interval 0.25 s"},
      {Settings::interval.key, std::nan(""), "refresh interval nan s"},
      {Settings::interval.key, "fast", "refresh interval is not a number"},
      {Settings::textAlignment.key, -1, "text alignment -1"},
      {Settings::textAlignment.key, 7, "text alignment 7"},
      {Settings::textAlignment.key, 1.5, "text alignment is not a whole number"},
      {Settings::bitMode.key, "yes", "\"com.kelvane.Ostravo.BitMode\" is not a switch"},
      {Settings::menuBarString.key, 42, "\"com.kelvane.Ostravo.MenuBarString\" is not a text"},
      {Settings::customAdapter.key, platform::PlistArray{"eth0"}, "\"CustomAdapter\" is not a text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Settings::resetCache();
    suite()->removeAll();
    suite()->set(c.key, c.stored);
    testing_support::LogCapture log;
    EXPECT_EQ(Settings::interval(), 1.0);
    EXPECT_EQ(Settings::textAlignment(), 0);
    EXPECT_FALSE(Settings::bitMode());
    EXPECT_EQ(Settings::menuBarString(), "1,N_S_UL,N_S_DL");
    EXPECT_EQ(Settings::customAdapter(), std::nullopt);
    EXPECT_TRUE(log.contains(c.logFragment)) << testing::PrintToString(log.lines());
  }
}

TEST_F(SettingsTest, AStoredUnsignedNumberAboveTheSignedRangeIsLoggedAsItStands) {
  // As another program may write them: 2^64 - 1 is not -1.
  for (const char* key : {Settings::textAlignment.key, Settings::interval.key}) {
    SCOPED_TRACE(key);
    Settings::resetCache();
    std::ofstream(suite()->filePath()) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>" << key
                                       << "</key><integer>18446744073709551615</integer></dict></plist>";
    testing_support::LogCapture log;
    EXPECT_EQ(Settings::textAlignment(), 0);
    EXPECT_EQ(Settings::interval(), 1.0);
    EXPECT_TRUE(log.contains(key == Settings::interval.key ? "refresh interval 1.8446744073709552e+19 s"
                                                           : "text alignment 18446744073709551615"))
        << testing::PrintToString(log.lines());
    EXPECT_FALSE(log.contains("-1")) << testing::PrintToString(log.lines());
  }
}

TEST_F(SettingsTest, AStoredZeroIntervalOrEmptyLayoutReadsAsTheDefaultQuietly) {
  suite()->set(Settings::interval.key, 0.0);
  suite()->set(Settings::menuBarString.key, "");
  testing_support::LogCapture log;
  EXPECT_EQ(Settings::interval(), 1.0);
  EXPECT_EQ(Settings::menuBarString(), "1,N_S_UL,N_S_DL");
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(SettingsTest, ValuesAreReadOnceAndKept) {
  suite()->set(Settings::interval.key, 2.0);
  suite()->set(Settings::boldFont.key, true);
  EXPECT_EQ(Settings::interval(), 2.0);
  EXPECT_TRUE(Settings::boldFont());
  // Another process edits the suite while the program runs.
  suite()->set(Settings::interval.key, 0.5);
  suite()->set(Settings::boldFont.key, false);
  EXPECT_EQ(Settings::interval(), 2.0);
  EXPECT_TRUE(Settings::boldFont());
  // The two values read on every use do follow the suite.
  suite()->set(Settings::overlayOnStart.key, true);
  EXPECT_TRUE(Settings::overlayOnStart());
  Settings::resetCache();
  EXPECT_EQ(Settings::interval(), 0.5);
  EXPECT_FALSE(Settings::boldFont());
}

TEST_F(SettingsTest, SettersWriteTheSuiteAndTheKeptValue) {
  EXPECT_EQ(Settings::interval(), 1.0);  // loaded before the write
  Settings::interval.set(0.5);
  Settings::textAlignment.set(1);
  Settings::showIp.set(true);
  Settings::customAdapter.set("eth0");
  Settings::menuBarString.set("2,N_G_UL");
  Settings::wasStarted.set(true);
  EXPECT_EQ(Settings::interval(), 0.5);
  EXPECT_EQ(Settings::textAlignment(), 1);
  EXPECT_TRUE(Settings::showIp());
  EXPECT_EQ(Settings::customAdapter(), "eth0");
  EXPECT_EQ(Settings::menuBarString(), "2,N_G_UL");
  EXPECT_TRUE(Settings::wasStarted());
  EXPECT_EQ(suite()->doubleValue(Settings::interval.key), 0.5);
  EXPECT_EQ(suite()->integerValue(Settings::textAlignment.key), 1);
  EXPECT_EQ(suite()->boolValue(Settings::showIp.key), true);
  EXPECT_EQ(suite()->stringValue(Settings::customAdapter.key), "eth0");
  EXPECT_EQ(suite()->boolValue(Settings::wasStarted.key), true);

  // An empty layout stores the default; no chosen interface removes the key.
  Settings::menuBarString.set("");
  Settings::customAdapter.set(std::nullopt);
  EXPECT_EQ(Settings::menuBarString(), "1,N_S_UL,N_S_DL");
  EXPECT_EQ(suite()->stringValue(Settings::menuBarString.key), "1,N_S_UL,N_S_DL");
  EXPECT_EQ(Settings::customAdapter(), std::nullopt);
  EXPECT_FALSE(suite()->object(Settings::customAdapter.key).has_value());
}

TEST_F(SettingsTest, SettersRefuseValuesThatCouldNotBeReadBack) {
  testing_support::LogCapture log;
  Settings::interval.set(5.0);
  Settings::textAlignment.set(-2);
  EXPECT_EQ(Settings::interval(), 1.0);
  EXPECT_EQ(Settings::textAlignment(), 0);
  EXPECT_EQ(suite()->doubleValue(Settings::interval.key), 1.0);
  EXPECT_EQ(suite()->integerValue(Settings::textAlignment.key), 0);
  EXPECT_TRUE(log.contains("Refresh interval 5 s"));
  EXPECT_TRUE(log.contains("Text alignment -2"));
}

TEST_F(SettingsTest, PublicAddressIsAbsentUntilTheFirstAnswerAndReplacedAsAPair) {
  EXPECT_EQ(Settings::externalIp(), std::nullopt);
  Settings::setExternalAddress("-", "-");
  EXPECT_EQ(Settings::externalIp(), "-");
  EXPECT_EQ(Settings::countryCode(), "-");
  Settings::setExternalAddress("192.0.2.1", "DE");
  EXPECT_EQ(Settings::externalIp(), "192.0.2.1");
  EXPECT_EQ(Settings::countryCode(), "DE");
}

}  // namespace
