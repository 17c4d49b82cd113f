/*
 * Checks path queries, folder listings and image operations on real files and small generated
 * pictures. The file tests share a fixture that builds the same tree before each test and deletes
 * it afterwards, so the expected sizes and listings all refer to that one layout. The image tests
 * make their pictures in memory and compare results by object identity, by dimensions or by the
 * colour of a pixel.
 */
#include <gmock/gmock.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Hostara/Files/Path.h"
#include "Hostara/Images/ImageOperations.h"
#include "platform/ui/ImageRendering.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace Hostara;
namespace fs = std::filesystem;

// The stream is a temporary, so it is flushed and closed at the end of the statement and the size
// on disk is final when this returns.
void write(const fs::path& p, std::size_t bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << std::string(bytes, 'x');
}

// Sorting makes the expected lists independent of the order in which a folder is read. The order
// is by byte, so "Tool.app" comes before "a.txt".
std::vector<std::string> names(std::vector<fs::path> list, const fs::path& root) {
  std::vector<std::string> out;
  for (auto& p : list) out.push_back(fs::relative(p, root).string());
  std::sort(out.begin(), out.end());
  return out;
}

class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart; the removal below clears
    // what an aborted run with the same id left.
    root_ = fs::temp_directory_path() / ("ostravo-path-test-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    write(root_ / "a.txt", 5);
    write(root_ / ".hidden", 3);
    write(root_ / "sub" / "b.log", 7);
    write(root_ / "sub" / ".secret" / "c.log", 2);
    write(root_ / "Tool.app" / "Contents" / "info.log", 4);
    fs::create_directories(root_ / "empty" / "inner");
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(FilesTest, TypesAndSizes) {
  EXPECT_EQ(Path::type((root_ / "a.txt").string()), PathType::file);
  EXPECT_EQ(Path::type(root_.string()), PathType::directory);
  EXPECT_EQ(Path::type((root_ / "nothing").string()), PathType::invalid);
  EXPECT_EQ(Path::fileSize(root_ / "a.txt"), std::optional<std::uint64_t>(5));
  EXPECT_FALSE(Path::fileSize(root_ / "nothing"));
  EXPECT_FALSE(Path::fileSize(root_ / "sub"));
  // Hidden files and package contents count.
  EXPECT_EQ(Path::directorySize(root_), 5u + 3 + 7 + 2 + 4);
  EXPECT_EQ(Path::directorySize(root_ / "a.txt"), 0u);
  EXPECT_EQ(Path::directorySize(root_ / "nothing"), 0u);
  EXPECT_EQ(Path::directorySize(root_ / "empty"), 0u);
  // Unlike the two calls above, size takes a file or a folder: sub gives 7 + 2 = 9, with the
  // hidden subfolder counted.
  EXPECT_EQ(size(root_ / "a.txt"), 5u);
  EXPECT_EQ(size(root_ / "sub"), 9u);
  EXPECT_EQ(size(root_ / "nothing"), 0u);
}

TEST_F(FilesTest, ShallowListingsSplitFilesAndFolders) {
  EXPECT_THAT(names(Path::contents(root_, false), root_), testing::ElementsAre("a.txt"));
  EXPECT_THAT(names(Path::contents(root_, true), root_), testing::ElementsAre("Tool.app", "empty", "sub"));
  // Listing something that is not a folder gives an empty list and prints one line naming the
  // path.
  testing::internal::CaptureStdout();
  EXPECT_TRUE(Path::contents(root_ / "a.txt", false).empty());
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
  EXPECT_THAT(printed, testing::HasSubstr("a.txt"));
}

TEST_F(FilesTest, RecursiveListingsLeaveHiddenEntriesOut) {
  // Both .hidden and sub/.secret are missing here, and so is c.log inside the latter, although
  // directorySize counts their bytes.
  EXPECT_THAT(names(Path::allItems(root_), root_),
              testing::ElementsAre("Tool.app", "Tool.app/Contents", "Tool.app/Contents/info.log", "a.txt", "empty",
                                   "empty/inner", "sub", "sub/b.log"));
  EXPECT_THAT(names(Path::items(root_, ".log"), root_),
              testing::ElementsAre("Tool.app/Contents/info.log", "sub/b.log"));
  EXPECT_THAT(names(Path::items(root_, ".app"), root_), testing::ElementsAre("Tool.app"));  // folders too
  EXPECT_THAT(names(Path::allDirectories(root_), root_),
              testing::ElementsAre("Tool.app", "Tool.app/Contents", "empty", "empty/inner", "sub"));
}

TEST_F(FilesTest, UsersLibraryFoldersCanBeLeftOut) {
  EXPECT_TRUE(Path::isUserLibrary("/Users/name/Library"));
  EXPECT_TRUE(Path::isUserLibrary("/Users/name/Library/Caches"));
  EXPECT_FALSE(Path::isUserLibrary("/Library"));
  EXPECT_FALSE(Path::isUserLibrary("/Library/Fonts/x"));
  fs::create_directories(root_ / "L" / "n" / "Library" / "Caches");
  // Relative to the filesystem root only: a deep fixture path never matches.
  EXPECT_EQ(Path::directories(root_, true).size(), Path::directories(root_, false).size());
}

class ImagesTest : public testing::Test {
 protected:
  void SetUp() override { testing_support::qtApplication(); }
  // Takes the PNG bytes of a filled picture and wraps them in a new Image, since the template flag
  // is passed to that constructor.
  platform::ImageRef picture(int w, int h, QColor c, bool isTemplate = false) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    auto png = platform::imageFromQImage(img, "p");
    return std::make_shared<platform::Image>("p", png->data(), platform::Image::Encoding::Png, w, h, isTemplate);
  }
};

TEST_F(ImagesTest, TintingResizingAndEffects) {
  auto plain = picture(100, 50, QColor(200, 40, 40));
  EXPECT_EQ(tinted(plain, platform::Color::rgba(0, 0, 1)), plain);  // the very same image
  auto tmpl = picture(10, 10, Qt::black, true);
  auto blue = tinted(tmpl, platform::Color::rgba(0, 0, 1));
  EXPECT_FALSE(blue->isTemplate());
  EXPECT_TRUE(tintedWithAccentColor(tmpl) != tmpl);
  EXPECT_EQ(withHierarchicalColor(plain, platform::Color::rgba(0, 0, 1)), plain);

  // Height 50 to 25 is a factor of 0.5, so the width goes from 100 to 50. With resized below, both
  // sides are given and the proportions may change.
  auto half = resizedToHeight(plain, 25);
  EXPECT_EQ(half->width(), 50);
  EXPECT_EQ(half->height(), 25);
  EXPECT_EQ(resized(plain, 10, 40)->width(), 10);
  EXPECT_EQ(resizedToHeight(emptyImage(), 10), emptyImage());
  EXPECT_EQ(rounded(plain, 5, 5)->width(), 100);

  auto mono = applying(plain, PhotoEffect::mono);
  ASSERT_TRUE(mono);
  QColor c = platform::renderImage(*mono).pixelColor(10, 10);
  EXPECT_EQ(c.red(), c.green());
  EXPECT_EQ(c.green(), c.blue());
  QColor noir = platform::renderImage(*applying(plain, PhotoEffect::noir)).pixelColor(10, 10);
  EXPECT_LT(noir.red(), c.red());  // darker than plain grey for a dark colour
  EXPECT_FALSE(applying(emptyImage(), PhotoEffect::tonal));
  // Two calls give one shared object, which lets the comparison with emptyImage() above work by
  // identity.
  EXPECT_EQ(emptyImage(), emptyImage());
}

TEST_F(ImagesTest, PngExportIgnoresFailures) {
  auto plain = picture(4, 4, Qt::red);
  auto data = pngData(plain);
  ASSERT_TRUE(data);
  // A PNG file starts with one non-text byte, followed by these three letters.
  EXPECT_EQ(data->substr(1, 3), "PNG");
  fs::path missing = fs::temp_directory_path() / "ostravo-no-such-folder" / "x.png";
  // The parent folder does not exist: the call must neither throw nor create it.
  writePNG(plain, missing);
  EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
