// Icons named by planted desktop entries: the overview asks for the icon of
// the busiest program on the main thread (FileIconManager::iconNamed), so an
// Icon= path that blocks on open or never ends must not stop it. Each case
// is a desktop entry whose Icon= names such a thing; the icon comes back at
// once, as the generic icon.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Hostara/Applications/FileIconManager.h"
#include "platform/ui/IconTheme.h"
#include "platform/ui/ImageRendering.h"
#include "tests/support/PipeWatchdog.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ui/QtTestApp.h"

namespace fs = std::filesystem;
using Hostara::FileIconManager;

namespace {

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace

TEST(HostileIconFiles, AnIconThatBlocksOrNeverEndsIsPassedOverAtOnce) {
  testing_support::qtApplication();
  testing_support::ScopedXdgFolders xdg;
  const fs::path planted = xdg.root() / "planted";
  fs::create_directories(planted);
  struct Case {
    const char* identifier;
    std::function<fs::path()> plant;  // the Icon= path
  };
  const Case cases[] = {
      {"fifo-icon",
       [&] {
         const fs::path pipe = planted / "icon.png";
         EXPECT_TRUE(testing_support::makePipe(pipe));
         return pipe;
       }},
      {"pagemap-icon", [] { return fs::path("/proc/self/pagemap"); }},
      {"zero-icon", [] { return fs::path("/dev/zero"); }},
      {"linked-pipe-icon",
       [&] {
         const fs::path pipe = planted / "other.svg";
         EXPECT_TRUE(testing_support::makePipe(pipe));
         fs::create_symlink(pipe, planted / "link.svg");
         return planted / "link.svg";
       }},
      {"folder-icon", [&] { return planted; }},
  };
  std::vector<fs::path> pipes;
  for (const auto& c : cases) {
    const fs::path icon = c.plant();
    if (fs::is_fifo(icon)) pipes.push_back(icon);
    write(xdg.applications() / (std::string(c.identifier) + ".desktop"),
          "[Desktop Entry]\nType=Application\nName=Hostile\nExec=/bin/true\nIcon=" + icon.string() + "\n");
  }
  const auto generic = FileIconManager::genericIcon();
  ASSERT_TRUE(generic);
  testing_support::PipeWatchdog watchdog(pipes, std::chrono::seconds(20));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    FileIconManager icons;
    auto icon = icons.iconNamed(c.identifier);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->data(), generic->data());
    EXPECT_FALSE(platform::IconTheme::icon(planted.string() + "/icon.png"));
    EXPECT_FALSE(platform::loadImageFile(planted.string() + "/icon.png"));
  }
  watchdog.finish();
  EXPECT_FALSE(watchdog.fired()) << "the icon lookup waited on a pipe";

  // A real icon file beside them is still shown.
  const fs::path good = planted / "good.png";
  QImage image(64, 64, QImage::Format_ARGB32);
  image.fill(QColor(20, 200, 40));
  ASSERT_TRUE(image.save(QString::fromStdString(good.string()), "PNG"));
  write(xdg.applications() / "good-icon.desktop",
        "[Desktop Entry]\nType=Application\nName=Good\nExec=/bin/true\nIcon=" + good.string() + "\n");
  // An SVG file, known by its contents alone.
  const fs::path svg = planted / "good-svg";
  write(svg,
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
        "<rect width=\"16\" height=\"16\" fill=\"#1020f0\"/></svg>");
  write(xdg.applications() / "good-svg.desktop",
        "[Desktop Entry]\nType=Application\nName=Good\nExec=/bin/true\nIcon=" + svg.string() + "\n");
  FileIconManager icons;
  for (const char* identifier : {"good-icon", "good-svg"}) {
    auto icon = icons.iconNamed(identifier);
    ASSERT_TRUE(icon) << identifier;
    EXPECT_NE(icon->data(), generic->data()) << identifier;
  }
  EXPECT_TRUE(platform::loadImageFile(good.string()));
  EXPECT_TRUE(platform::loadImageFile(svg.string()));
}
