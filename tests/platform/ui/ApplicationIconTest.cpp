// The windows' icon: the icon theme's picture of the application's name
// when the theme has one, else the picture built into the program, drawn at
// every size a window manager asks for; nothing changes when neither gives
// a picture.

#include <gmock/gmock.h>

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <filesystem>
#include <fstream>

#include "platform/ui/IconTheme.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

constexpr const char* kName = "org.example.Tile";

std::string squareSvg(const char* colour) {
  return std::string(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">"
             "<rect width=\"64\" height=\"64\" fill=\"") +
         colour + "\"/></svg>";
}

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// The colour in the middle of the icon's picture of that size ("#rrggbb").
std::string centre(const QIcon& icon, int pixels) {
  QImage picture = icon.pixmap(QSize(pixels, pixels), 1.0).toImage();
  return picture.pixelColor(picture.width() / 2, picture.height() / 2).name().toStdString();
}

TEST(ApplicationIcon, TheThemesPictureComesFirstThenTheOneBuiltIn) {
  testing_support::qtApplication();
  struct Case {
    const char* what;
    bool themeHasIt;
    std::string builtIn;
    bool set;
    const char* shown;
  };
  const Case cases[] = {
      {"the theme's picture", true, squareSvg("#e64b3c"), true, "#1ebe9b"},
      {"the picture built in", false, squareSvg("#e64b3c"), true, "#e64b3c"},
      // The icon set by the case before stays.
      {"nothing", false, "<svg broken", false, "#e64b3c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScopedXdgFolders xdg;
    testing_support::ScopedEnvironment home("HOME", xdg.root().string());
    const fs::path icons = xdg.systemApplications().parent_path() / "icons" / "hicolor";
    write(icons / "index.theme",
          "[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n\n[scalable/apps]\nSize=128\nMinSize=8\n"
          "MaxSize=512\nContext=Applications\nType=Scalable\n");
    if (c.themeHasIt) write(icons / "scalable" / "apps" / (std::string(kName) + ".svg"), squareSvg("#1ebe9b"));
    testing_support::LogCapture log;

    auto builtIn = Image::fromSvg(kName, c.builtIn, false);
    EXPECT_EQ(IconTheme::setApplicationIcon(kName, *builtIn), c.set);
    const QIcon icon = QGuiApplication::windowIcon();
    for (int pixels : {16, 32, 128}) {
      EXPECT_EQ(centre(icon, pixels), c.shown) << pixels << " pixels";
    }
    EXPECT_EQ(log.contains("no picture for the application's icon"), !c.set);
    if (c.set) {
      EXPECT_THAT(icon.availableSizes(),
                  testing::IsSupersetOf({QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(128, 128)}));
    }
  }
}

}  // namespace
