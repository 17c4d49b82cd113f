// The settings model in the running application on a virtual X server
// (Xvfb, no tray: the row is in the bar window, the overlay above it): the
// bit mode, the refresh interval and process sampling are changed while it
// runs, and the row, the overlay and the controller follow from the next
// tick on (the probe program tells what each shows and takes pictures:
// settings-bytes.png, settings-bits.png stay in the build folder).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/Subprocess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Subprocess;

struct Shown {
  std::string upperRow, lowerRow, overlayUpload, overlayDownload;
  int useBits = -1;
};

// "bytes row=2 KB/s|4 KB/s overlay=2 KB/s|4 KB/s useBits=0 interval=1"
std::optional<Shown> parse(const std::optional<std::string>& line, const std::string& label) {
  static const std::regex pattern(R"(^(\S+) row=(.*)\|(.*) overlay=(.*)\|(.*) useBits=(\d) interval=.*$)");
  std::smatch m;
  if (!line || !std::regex_match(*line, m, pattern) || m[1] != label) return std::nullopt;
  return Shown{m[2], m[3], m[4], m[5], std::stoi(m[6])};
}

TEST(SettingsOnXvfb, BitModeIntervalAndProcessSamplingReachTheRowTheOverlayAndTheController) {
  testing_support::VirtualDisplay display("800x300");
  if (display.display().empty()) GTEST_SKIP() << display.whyNot();
  testing_support::TempFolder folder;
  for (const char* sub : {"config", "data", "runtime"}) fs::create_directories(folder.path() / sub);
  fs::permissions(folder.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  Subprocess probe(SETTINGS_PROBE, {ARTIFACT_DIR},
                   {"DISPLAY=" + display.display(), "QT_QPA_PLATFORM=xcb",
                    "DBUS_SESSION_BUS_ADDRESS=disabled:", "XDG_CONFIG_HOME=" + (folder.path() / "config").string(),
                    "XDG_DATA_HOME=" + (folder.path() / "data").string(),
                    "XDG_RUNTIME_DIR=" + (folder.path() / "runtime").string()});

  auto bytes = parse(probe.readLine(std::chrono::seconds(30)), "bytes");
  ASSERT_TRUE(bytes);
  EXPECT_THAT(bytes->lowerRow, testing::EndsWith(" KB/s"));
  EXPECT_EQ(bytes->useBits, 0);
  // The overlay shows the row's numbers.
  EXPECT_EQ(bytes->overlayUpload, bytes->upperRow);
  EXPECT_EQ(bytes->overlayDownload, bytes->lowerRow);

  // Right after the switch ("Refresh"), and from the next tick on: bits.
  for (const char* label : {"bits-at-once", "bits"}) {
    auto bits = parse(probe.readLine(std::chrono::seconds(10)), label);
    ASSERT_TRUE(bits) << label;
    EXPECT_THAT(bits->upperRow, testing::EndsWith(" Kb/s")) << label;
    EXPECT_THAT(bits->lowerRow, testing::EndsWith(" Kb/s")) << label;
    EXPECT_EQ(bits->overlayUpload, bits->upperRow) << label;
    EXPECT_EQ(bits->overlayDownload, bits->lowerRow) << label;
    EXPECT_EQ(bits->useBits, 1) << label;
  }

  // Ticks two seconds apart once the interval is 2 s.
  auto gap = probe.readLine(std::chrono::seconds(15));
  ASSERT_TRUE(gap && gap->rfind("gap ", 0) == 0) << gap.value_or("nothing");
  EXPECT_NEAR(std::stod(gap->substr(4)), 2.0, 0.25);

  EXPECT_EQ(probe.readLine(std::chrono::seconds(15)), std::optional<std::string>("processes off"));
  EXPECT_EQ(probe.waitFor(std::chrono::seconds(20)).value_or(-1), 0);

  // Both pictures show the row and the overlay; they differ where the units changed.
  QImage before(QString(ARTIFACT_DIR) + "/settings-bytes.png");
  QImage after(QString(ARTIFACT_DIR) + "/settings-bits.png");
  ASSERT_FALSE(before.isNull());
  ASSERT_FALSE(after.isNull());
  EXPECT_NE(before, after);
}

}  // namespace
