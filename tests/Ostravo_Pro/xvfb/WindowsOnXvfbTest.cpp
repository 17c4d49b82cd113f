// The overlay and the first-start dialog of the real program on a virtual X
// server (Xvfb, no window manager, no tray): the first start shows the
// gradient dialog in the middle of the screen and, with the overlay-at-start
// setting on, the overlay at its saved place with its tinted direction
// icons; the second start shows the overlay only. The pictures stay in the
// build folder (first-start.png, second-start.png).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "Ostravo_Pro/Core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "tests/Ostravo_Pro/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// Where the overlay was left last time (its saved frame).
const QRect kOverlay(40, 620, 230, 84);

bool near(QColor c, int r, int g, int b, int tolerance = 18) {
  return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
         std::abs(c.blue() - b) <= tolerance;
}

// The bounding box of the pixels of the area that pass the test (empty when none).
QRect boxOf(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test, int* count = nullptr) {
  QRect box;
  int n = 0;
  QRect within = area.intersected(image.rect());
  for (int y = within.top(); y <= within.bottom(); ++y) {
    for (int x = within.left(); x <= within.right(); ++x) {
      if (!test(image.pixelColor(x, y))) continue;
      box = box.united(QRect(x, y, 1, 1));
      ++n;
    }
  }
  if (count) *count = n;
  return box;
}

// The dialog's gradient header: its first colour on the left edge.
// The header's pink (217, 87, 169) under the veil that keeps its white texts readable.
bool isHeaderPink(QColor c) { return near(c, 141, 57, 110, 24); }
bool isUploadRed(QColor c) { return near(c, 230, 75, 60); }
bool isDownloadTeal(QColor c) { return near(c, 30, 190, 155); }

class WindowsOnXvfb : public testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<testing_support::VirtualDisplay>(std::to_string(kScreenWidth) + "x" +
                                                                std::to_string(kScreenHeight));
    if (server_->display().empty()) GTEST_SKIP() << server_->whyNot() << "; the windows cannot be shown";
    display_ = server_->display();
    for (const char* sub : {"config/Ostravo", "data", "runtime"}) fs::create_directories(folder_.path() / sub);
    fs::permissions(folder_.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    // The overlay opens at start, where it was left.
    platform::ScopedDefaultsRoot root(folder_.path() / "config" / "Ostravo");
    auto defaults = platform::UserDefaults::standard();
    defaults->set(Ostravo::Settings::overlayOnStart.key, true);
    defaults->set("NSWindow Frame OSTOverlayPosition",
                  std::to_string(kOverlay.x()) + " " + std::to_string(kOverlay.y()) + " 230 84");
  }

  std::vector<std::string> environment() const {
    auto path = folder_.path();
    return {"DISPLAY=" + display_,
            "QT_QPA_PLATFORM=xcb",
            "DBUS_SESSION_BUS_ADDRESS=disabled:",
            "XDG_CONFIG_HOME=" + (path / "config").string(),
            "XDG_DATA_HOME=" + (path / "data").string(),
            "XDG_DATA_DIRS=" + (path / "data").string(),
            "XDG_RUNTIME_DIR=" + (path / "runtime").string(),
            "TZ=UTC"};
  }

  QImage grab(const std::string& file) {
    ChildProcess grabber(SCREEN_GRAB, {file}, environment());
    EXPECT_EQ(grabber.wait(), 0);
    return QImage(QString::fromStdString(file));
  }

  // Grabs the screen until the check holds (at most 20 s); the last picture.
  QImage waitFor(const std::string& file, const std::function<bool(const QImage&)>& check) {
    QImage picture;
    for (int i = 0; i < 40; ++i) {
      picture = grab(file);
      if (!picture.isNull() && check(picture)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return picture;
  }

  static bool overlayShown(const QImage& picture) {
    int red = 0, teal = 0;
    boxOf(picture, kOverlay, isUploadRed, &red);
    boxOf(picture, kOverlay, isDownloadTeal, &teal);
    return red > 10 && teal > 10;
  }

  static void quit(ChildProcess& program) {
    program.signal(SIGTERM);
    auto status = program.waitFor(std::chrono::seconds(15));
    ASSERT_TRUE(status) << "Ostravo did not end after SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  }

  testing_support::TempFolder folder_;
  std::unique_ptr<testing_support::VirtualDisplay> server_;
  std::string display_;
};

TEST_F(WindowsOnXvfb, TheFirstStartShowsTheDialogOnceAndTheOverlayWhereItWasLeft) {
  const std::string first = std::string(ARTIFACT_DIR) + "/first-start.png";
  {
    ChildProcess program(OSTRAVO_PROGRAM, {}, environment());
    ASSERT_GT(program.pid(), 0);
    QImage picture = waitFor(first, [](const QImage& p) {
      int pink = 0;
      boxOf(p, p.rect(), isHeaderPink, &pink);
      return pink > 500 && overlayShown(p);
    });
    ASSERT_FALSE(picture.isNull());

    // The dialog: a gradient header 400 points wide, centred.
    int pink = 0;
    QRect header = boxOf(picture, picture.rect(), isHeaderPink, &pink);
    EXPECT_GT(pink, 500) << "no first-start dialog in " << first;
    EXPECT_NEAR(header.left(), (kScreenWidth - 400) / 2, 12);
    // Its live preview: the rates in dark text on the panel below the
    // header, once the preview's first second has passed.
    QRect panel(header.left() + 140, header.top() + 210, 120, 44);
    auto previewText = [&](const QImage& p) {
      int dark = 0;
      boxOf(
          p, panel, [](QColor c) { return c.lightness() < 90; }, &dark);
      return dark > 30;
    };
    picture = waitFor(first, previewText);
    EXPECT_TRUE(previewText(picture)) << "no rates in the preview of " << first;
    // The overlay with its red upload and teal download icons.
    EXPECT_TRUE(overlayShown(picture)) << "no overlay at its saved place in " << first;
    // Both are seen whole: they do not overlap.
    EXPECT_FALSE(header.intersects(kOverlay));
    quit(program);
  }

  // The flag is set: the second start shows no dialog, the overlay again.
  const std::string second = std::string(ARTIFACT_DIR) + "/second-start.png";
  ChildProcess program(OSTRAVO_PROGRAM, {}, environment());
  QImage picture = waitFor(second, overlayShown);
  EXPECT_TRUE(overlayShown(picture)) << "no overlay in " << second;
  int pink = 0;
  boxOf(picture, picture.rect(), isHeaderPink, &pink);
  EXPECT_LT(pink, 50) << "the first-start dialog came again: " << second;
  quit(program);
}

TEST_F(WindowsOnXvfb, PicturesOfTheRowNeverGoThroughALinkPlantedBesideThem) {
  // The pictures go into a folder anyone may write to, where links wait at
  // the picture's name and at the name an earlier version wrote through.
  const fs::path shared = folder_.path() / "shared";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
  const fs::path shot = shared / "row.png";
  const fs::path victim = folder_.path() / "victim";
  std::ofstream(victim) << "precious";
  fs::create_symlink(victim, shot);
  fs::create_symlink(victim, shot.string() + ".partial");

  ChildProcess program(OSTRAVO_PROGRAM, {"--screenshot", shot.string(), "--screenshot-interval", "0.5"}, environment(),
                       true);
  std::optional<std::string> line;
  while ((line = program.readLine()) && line->find("Widget row written to") == std::string::npos) {
  }
  ASSERT_TRUE(line) << "no picture of the row was written";
  quit(program);

  std::ifstream in(victim);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "precious");
  EXPECT_FALSE(fs::is_symlink(shot));
  EXPECT_FALSE(QImage(QString::fromStdString(shot.string())).isNull());
  // Nothing is left beside the picture but the link planted there.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(shared)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names.size(), 2u) << testing::PrintToString(names);
}

}  // namespace
