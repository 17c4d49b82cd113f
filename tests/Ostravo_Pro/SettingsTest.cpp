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
  for (auto read :
       {Settings::bitMode, Settings::iconOnly, Settings::boldFont, Settings::showIp, Settings::autoStartServer,
        Settings::autoQuitServer, Settings::resolveHost, Settings::resolveProtocol, Settings::disableProcesses,
        Settings::overlayOnStart, Settings::wasStarted}) {
    EXPECT_FALSE(read());
  }
  EXPECT_EQ(Settings::externalIp(), std::nullopt);
  EXPECT_EQ(Settings::countryCode(), std::nullopt);
}

TEST_F(SettingsTest, StoredValuesAreRead) {
  suite()->set(Settings::intervalKey, 0.5);
  suite()->set(Settings::textAlignmentKey, 2);
  suite()->set(Settings::bitModeKey, true);
  suite()->set(Settings::iconOnlyKey, 1);  // an integer switch, as older writers stored it
  suite()->set(Settings::menuBarStringKey, "0,N_TD_DL;4");
  suite()->set(Settings::customAdapterKey, "wlan0");
  suite()->set(Settings::disableProcessesKey, true);
  EXPECT_EQ(Settings::interval(), 0.5);
  EXPECT_EQ(Settings::textAlignment(), 2);
  EXPECT_TRUE(Settings::bitMode());
  EXPECT_TRUE(Settings::iconOnly());
  EXPECT_EQ(Settings::menuBarString(), "0,N_TD_DL;4");
  EXPECT_EQ(Settings::customAdapter(), "wlan0");
  EXPECT_TRUE(Settings::disableProcesses());

  Settings::resetCache();
  suite()->set(Settings::intervalKey, 2);  // a whole number counts as seconds too
  EXPECT_EQ(Settings::interval(), 2.0);
}

struct BadValue {
  const char* key;
  PlistValue stored;
  const char* logFragment;
};

TEST_F(SettingsTest, BadStoredValuesFallBackToTheDefaultWithALogLine) {
  const BadValue cases[] = {
      {Settings::intervalKey, 3.0, "refresh interval 3 s"},
      {Settings::intervalKey, -1.0, "refresh interval -1 s"},
      {Settings::intervalKey, 0.25, "refresh interval 0.25 s"},
      {Settings::intervalKey, std::nan(""), "refresh interval nan s"},
      {Settings::intervalKey, "fast", "refresh interval is not a number"},
      {Settings::textAlignmentKey, -1, "text alignment -1"},
      {Settings::textAlignmentKey, 7, "text alignment 7"},
      {Settings::textAlignmentKey, 1.5, "text alignment is not a whole number"},
      {Settings::bitModeKey, "yes", "\"com.kelvane.Ostravo.BitMode\" is not a switch"},
      {Settings::menuBarStringKey, 42, "\"com.kelvane.Ostravo.MenuBarString\" is not a text"},
      {Settings::customAdapterKey, platform::PlistArray{"eth0"}, "\"CustomAdapter\" is not a text"},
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
  for (const char* key : {Settings::textAlignmentKey, Settings::intervalKey}) {
    SCOPED_TRACE(key);
    Settings::resetCache();
    std::ofstream(suite()->filePath()) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>" << key
                                       << "</key><integer>18446744073709551615</integer></dict></plist>";
    testing_support::LogCapture log;
    EXPECT_EQ(Settings::textAlignment(), 0);
    EXPECT_EQ(Settings::interval(), 1.0);
    EXPECT_TRUE(log.contains(key == Settings::intervalKey ? "refresh interval 1.8446744073709552e+19 s"
                                                          : "text alignment 18446744073709551615"))
        << testing::PrintToString(log.lines());
    EXPECT_FALSE(log.contains("-1")) << testing::PrintToString(log.lines());
  }
}

TEST_F(SettingsTest, AStoredZeroIntervalOrEmptyLayoutReadsAsTheDefaultQuietly) {
  suite()->set(Settings::intervalKey, 0.0);
  suite()->set(Settings::menuBarStringKey, "");
  testing_support::LogCapture log;
  EXPECT_EQ(Settings::interval(), 1.0);
  EXPECT_EQ(Settings::menuBarString(), "1,N_S_UL,N_S_DL");
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(SettingsTest, ValuesAreReadOnceAndKept) {
  suite()->set(Settings::intervalKey, 2.0);
  suite()->set(Settings::boldFontKey, true);
  EXPECT_EQ(Settings::interval(), 2.0);
  EXPECT_TRUE(Settings::boldFont());
  // Another process edits the suite while the program runs.
  suite()->set(Settings::intervalKey, 0.5);
  suite()->set(Settings::boldFontKey, false);
  EXPECT_EQ(Settings::interval(), 2.0);
  EXPECT_TRUE(Settings::boldFont());
  // The two values read on every use do follow the suite.
  suite()->set(Settings::overlayOnStartKey, true);
  EXPECT_TRUE(Settings::overlayOnStart());
  Settings::resetCache();
  EXPECT_EQ(Settings::interval(), 0.5);
  EXPECT_FALSE(Settings::boldFont());
}

TEST_F(SettingsTest, SettersWriteTheSuiteAndTheKeptValue) {
  EXPECT_EQ(Settings::interval(), 1.0);  // loaded before the write
  Settings::setInterval(0.5);
  Settings::setTextAlignment(1);
  Settings::setShowIp(true);
  Settings::setCustomAdapter("eth0");
  Settings::setMenuBarString("2,N_G_UL");
  Settings::setWasStarted(true);
  EXPECT_EQ(Settings::interval(), 0.5);
  EXPECT_EQ(Settings::textAlignment(), 1);
  EXPECT_TRUE(Settings::showIp());
  EXPECT_EQ(Settings::customAdapter(), "eth0");
  EXPECT_EQ(Settings::menuBarString(), "2,N_G_UL");
  EXPECT_TRUE(Settings::wasStarted());
  EXPECT_EQ(suite()->doubleValue(Settings::intervalKey), 0.5);
  EXPECT_EQ(suite()->integerValue(Settings::textAlignmentKey), 1);
  EXPECT_EQ(suite()->boolValue(Settings::showIpKey), true);
  EXPECT_EQ(suite()->stringValue(Settings::customAdapterKey), "eth0");
  EXPECT_EQ(suite()->boolValue(Settings::wasStartedKey), true);

  // An empty layout stores the default; no chosen interface removes the key.
  Settings::setMenuBarString("");
  Settings::setCustomAdapter(std::nullopt);
  EXPECT_EQ(Settings::menuBarString(), "1,N_S_UL,N_S_DL");
  EXPECT_EQ(suite()->stringValue(Settings::menuBarStringKey), "1,N_S_UL,N_S_DL");
  EXPECT_EQ(Settings::customAdapter(), std::nullopt);
  EXPECT_FALSE(suite()->object(Settings::customAdapterKey).has_value());
}

TEST_F(SettingsTest, SettersRefuseValuesThatCouldNotBeReadBack) {
  testing_support::LogCapture log;
  Settings::setInterval(5.0);
  Settings::setTextAlignment(-2);
  EXPECT_EQ(Settings::interval(), 1.0);
  EXPECT_EQ(Settings::textAlignment(), 0);
  EXPECT_EQ(suite()->doubleValue(Settings::intervalKey), 1.0);
  EXPECT_EQ(suite()->integerValue(Settings::textAlignmentKey), 0);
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
