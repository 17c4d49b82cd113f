// The release name from os-release, the release picture (the distribution's
// default desktop background) and the device pictures from the icon theme.
// The pictures are kept in the build folder (release-picture.png,
// device-icons.png) to be looked at.

#include <gtest/gtest.h>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>

#include "Hostara/Devices/DeviceIcons.h"
#include "Hostara/Devices/MobileDevices.h"
#include "Hostara/System/MacDevices.h"
#include "Hostara/System/MacSystem.h"
#include "platform/ui/ImageRendering.h"
#include "tests/Hostara/system/FactsTree.h"
#include "tests/Vistel/SolidPng.h"
#include "tests/support/ui/QtTestApp.h"

using namespace Hostara;
namespace fs = std::filesystem;

namespace {

using control_testing::solidPng;
using facts_testing::Tree;

// The theme a desktop names, for the length of a test.
class ScopedIconTheme {
 public:
  // The member initialiser reads the current theme name before the body replaces it. Reading it
  // after setThemeName would save the test's own theme, and the destructor would then restore the
  // wrong one.
  explicit ScopedIconTheme(const char* name) : before_(QIcon::themeName()) { QIcon::setThemeName(name); }
  // Runs also when an ASSERT leaves the test early, so a failed test does not hand its theme to
  // the next one.
  ~ScopedIconTheme() { QIcon::setThemeName(before_); }

 private:
  QString before_;
};

}  // namespace

TEST(ReleaseName, TheNameWithTheCodenameOfTheRunningRelease) {
  struct Case {
    const char* osRelease;
    // Compared with the leading whole number of VERSION_ID: "22.04" answers to 22, while 11 asked
    // of a release 12 gets the unknown text. Without a VERSION_ID no codename or name is matched,
    // as the last case shows with 0.
    int asked;
    const char* name;     // releaseName(asked)
    const char* current;  // currentReleaseName()
  } cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nVERSION_CODENAME=bookworm\n", 12, "Debian GNU/Linux Bookworm",
       "Debian GNU/Linux Bookworm"},
      {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nVERSION_CODENAME=bookworm\n", 11, "Unknown system version",
       "Debian GNU/Linux Bookworm"},
      {"NAME=Ubuntu\nVERSION_ID=\"22.04\"\nVERSION_CODENAME=jammy\n", 22, "Ubuntu Jammy", "Ubuntu Jammy"},
      {"NAME=\"Fedora Linux\"\nVERSION_ID=39\nPRETTY_NAME=\"Fedora Linux 39 (Workstation Edition)\"\n", 39,
       "Fedora Linux", "Fedora Linux"},
      {"PRETTY_NAME=\"Some Linux 3\"\nVERSION_ID=3\n", 3, "Some Linux 3", "Some Linux 3"},
      {"ID=arch\nBUILD_ID=rolling\n", 0, "Unknown system version", "Linux"},
  };
  for (const Case& c : cases) {
    // A new tree for each case, so no os-release of an earlier case can be read.
    Tree tree;
    tree.write("etc/os-release", c.osRelease);
    EXPECT_EQ(tree.facts().releaseName(c.asked), c.name) << c.osRelease;
    EXPECT_EQ(tree.facts().currentReleaseName(), c.current) << c.osRelease;
  }
  // With no os-release at all, a release number that would otherwise match has no name either.
  Tree none;
  EXPECT_EQ(none.facts().releaseName(12), "Unknown system version");
}

TEST(ReleasePicture, TheDistributionsDefaultBackground) {
  testing_support::qtApplication();
  // Twice as wide as the first case expects: 3840 by 2160 has to come out 1920 wide, so a large
  // picture is scaled down. The 400 and 64 pixel pictures below keep their width.
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='3840' height='2160'>"
      "<rect width='3840' height='2160' fill='#2060c0'/></svg>";
  struct Case {
    std::vector<std::pair<const char*, std::string>> files;
    std::optional<QColor> colour;  // absent: no picture
    // The width after rendering. It stays 0 in the case without a picture, where the loop moves on
    // before comparing it.
    int width = 0;
  } cases[] = {
      {{{"usr/share/images/desktop-base/desktop-background", svg}}, QColor(0x20, 0x60, 0xc0), 1920},
      {{{"usr/share/backgrounds/default.png", solidPng(Qt::red, 400)}}, QColor(Qt::red), 400},
      // Debian's alternative comes first; a file that is no image is passed over.
      {{{"usr/share/images/desktop-base/desktop-background", "<background><static/></background>"},
        {"usr/share/backgrounds/gnome/adwaita-l.jpg", svg},
        {"usr/share/backgrounds/warty-final-ubuntu.png", solidPng(Qt::green, 64)}},
       QColor(Qt::green),
       64},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    Tree tree;
    for (const auto& [path, bytes] : c.files) tree.write(path, bytes);
    auto picture = tree.facts().releasePicture();
    // An ASSERT, because the lines below dereference both the picture and the expected colour.
    // Once this holds, a picture that is present means a colour that is present too.
    ASSERT_EQ(picture != nullptr, c.colour.has_value()) << c.files.size();
    if (!picture) continue;
    QImage drawn = platform::renderImage(*picture);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.width(), c.width);
    // The middle pixel stands for the whole, since the fixtures are of one colour. rgb() leaves
    // transparency out of the comparison.
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2).rgb(), c.colour->rgb());
  }
  // A folder where the picture should be gives none.
  Tree folder;
  // Makes a directory at the very path where the first case has its file, so a check for mere
  // existence would not be enough.
  fs::create_directories(folder.folder.path() / "usr/share/images/desktop-base/desktop-background");
  EXPECT_FALSE(folder.facts().releasePicture());
}

TEST(ReleasePicture, ThisSystemsBackgroundIsKept) {
  testing_support::qtApplication();
  // Asked for before the check for a skip, so the lookup also runs on systems that lack the file.
  auto picture = MacSystem::releasePicture();
  if (!fs::exists("/usr/share/images/desktop-base/desktop-background")) {
    GTEST_SKIP() << "no default desktop background here (package desktop-base)";
  }
  ASSERT_TRUE(picture);
  // This compares the pointers and not the pixels: the second call has to hand out the same
  // picture object.
  EXPECT_EQ(MacSystem::releasePicture(), picture);  // decoded once
  // The height follows the picture's own proportions: one of 1920 by 1080 gives 960 * 1080 / 1920
  // = 540.
  QImage drawn = platform::renderImage(*picture, {960, 960 * picture->height() / picture->width()});
  ASSERT_FALSE(drawn.isNull());
  EXPECT_TRUE(drawn.save(QString::fromStdString(std::string(ARTIFACT_DIR) + "/release-picture.png")));
  // Not one flat colour.
  EXPECT_NE(drawn.pixel(10, 10), drawn.pixel(drawn.width() / 2, drawn.height() / 2));
}

TEST(DeviceIcons, TheThemesPictureOfEachKindOrAGenericDevice) {
  testing_support::qtApplication();
  // Set before the first icon is looked up, since the lookups below depend on the theme in force.
  // It holds until the test ends.
  ScopedIconTheme adwaita("Adwaita");
  struct Case {
    const char* model;
    DeviceKind kind;
  } cases[] = {
      {"MacBookPro11,1", DeviceKind::laptop}, {"iMac21,1", DeviceKind::desktop}, {"Macmini9,1", DeviceKind::desktop},
      {"iPhone14,2", DeviceKind::phone},      {"iPad8,2", DeviceKind::tablet},   {"Watch6,1", DeviceKind::watch},
      {"iPod9,1", DeviceKind::audio},         {"Pixel 7", DeviceKind::generic},  {"", DeviceKind::generic},
  };
  // One square of 64 pixels for each case, side by side: nine cases make a sheet 576 pixels wide.
  QImage sheet(64 * int(std::size(cases)), 64, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  int column = 0;
  for (const Case& c : cases) {
    // A model of no known family, and an empty one, count as generic and are not an error.
    EXPECT_EQ(DeviceIcons::kindOfModel(c.model), c.kind) << c.model;
    auto icon = MacDevices::icon(c.model);
    ASSERT_TRUE(icon) << c.model;
    // The theme's name for the kind where it has one, else the generic device.
    const auto names = DeviceIcons::themeNames(c.kind);
    // A kind can have several names, and the theme may lack the first of them, so whichever was
    // found is accepted.
    const bool themed = std::find(names.begin(), names.end(), icon->name()) != names.end();
    EXPECT_TRUE(themed || icon->name() == "device-generic") << c.model << ": " << icon->name();
    // The column moves on after each drawing, so the pictures stand in the order of the cases.
    painter.drawImage(QRect(column++ * 64, 0, 64, 64), platform::renderImage(*icon, {64, 64}));
  }
  // The painter has to let go of the sheet before the image is saved; it would otherwise stay
  // active on it until the end of the test.
  painter.end();
  // Adwaita has a computer, a phone, a tablet and a music player; no watch.
  EXPECT_EQ(MacDevices::icon("iMac21,1")->name().rfind("computer", 0), 0u);
  EXPECT_EQ(MacDevices::icon("iPhone14,2")->name().rfind("phone", 0), 0u);
  EXPECT_EQ(MacDevices::icon("Watch6,1")->name(), "device-generic");
  // Each kind has its own picture: a tablet is not drawn as the computer.
  const QImage computer = platform::renderImage(*MacDevices::icon("iMac21,1"), {32, 32});
  for (const char* model : {"iPhone14,2", "iPad8,2", "iPod9,1"}) {
    EXPECT_NE(platform::renderImage(*MacDevices::icon(model), {32, 32}), computer) << model;
  }
  EXPECT_TRUE(sheet.save(QString::fromStdString(std::string(ARTIFACT_DIR) + "/device-icons.png")));

  // The mobile records answer by their kind.
  EXPECT_EQ(MobileDevices::device("iPhone14,2")->icon()->name(), MacDevices::icon("iPhone14,2")->name());
  EXPECT_EQ(MobileDevices::device("iPad8,2")->icon()->name(), MacDevices::icon("iPad8,2")->name());
  EXPECT_EQ(MobileDevices::device("iPod9,1")->icon()->name(), MacDevices::icon("iPod9,1")->name());
  EXPECT_EQ(MobileDevices::device("Watch6,1")->icon()->name(), "device-generic");
}

TEST(DeviceIcons, WithoutAThemeEveryDeviceIsTheGenericOne) {
  testing_support::qtApplication();
  // A theme that does not exist leaves the lookup with the fallback alone. These models have kinds
  // of their own, so a generic answer comes from the theme and not from an unknown model.
  ScopedIconTheme none("no-such-theme");
  for (const char* model : {"MacBookPro11,1", "iPhone14,2", "iPad8,2", "iPod9,1"}) {
    auto icon = MacDevices::icon(model);
    ASSERT_TRUE(icon) << model;
    // hicolor, the fallback theme, has no device pictures.
    EXPECT_EQ(icon->name(), "device-generic") << model;
    // The name alone would not prove a picture: the generic device has to be drawable without any
    // help from the named theme.
    EXPECT_FALSE(platform::renderImage(*icon, {32, 32}).isNull());
  }
}
