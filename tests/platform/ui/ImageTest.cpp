/*
 * Turns small images into PNG data, files and rendered pixels, and reads single pixels back to see
 * that size, colour and transparency survive. The pictures start from one solid red image, so a
 * lost tint or channel shows at once. Files go into a temporary directory that the fixture makes
 * before each test and deletes after it.
 */
#include <gmock/gmock.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "platform/ui/ImageRendering.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ui/Printers.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

ImageRef redPng(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(QColor(255, 0, 0));
  return imageFromQImage(img, "red");
}

class ImageTest : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::qtApplication();
    // The process id keeps test processes that run side by side out of each other's directory.
    dir_ = fs::temp_directory_path() / ("ostravo-image-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ImageTest, PngRoundTripKeepsSizeAndPixels) {
  ImageRef img = redPng(8, 4);
  EXPECT_EQ(img->encoding(), Image::Encoding::Png);
  EXPECT_EQ(img->width(), 8);
  auto data = pngData(*img);
  ASSERT_TRUE(data);
  QImage back;
  ASSERT_TRUE(back.loadFromData(QByteArray(data->data(), static_cast<qsizetype>(data->size())), "PNG"));
  EXPECT_EQ(back.size(), QSize(8, 4));
  EXPECT_EQ(back.pixelColor(3, 2), QColor(255, 0, 0));
}

TEST_F(ImageTest, ResizeAndRoundMakeNewImages) {
  ImageRef img = redPng(100, 50);
  ImageRef small = resizedImage(*img, 20, 30, 1);
  EXPECT_EQ(small->width(), 20);
  EXPECT_EQ(small->height(), 30);
  EXPECT_EQ(renderImage(*small).size(), QSize(20, 30));
  ImageRef round = roundedImage(*img, 10, 10, 1);
  QImage pixels = renderImage(*round);
  EXPECT_EQ(pixels.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(pixels.pixelColor(50, 25), QColor(255, 0, 0));
  EXPECT_EQ(img->width(), 100);  // the original stays as it was
}

TEST_F(ImageTest, FilesLoadAndWriteFailuresAreReported) {
  ImageRef img = redPng(4, 4);
  // The @2x in the name makes the loader count two pixels to a point: 4 pixels become a width of
  // 2.
  fs::path file = dir_ / "red@2x.png";
  ASSERT_TRUE(writePng(*img, file.string()));
  ImageRef loaded = loadImageFile(file.string());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->width(), 2);  // two pixels a point
  EXPECT_FALSE(writePng(*img, (dir_ / "missing" / "x.png").string()));
  // The unnamed stream is closed at the end of this statement, so the text is on disk before the
  // file is loaded.
  std::ofstream(dir_ / "junk.svg") << "not an image";
  // Capturing starts after the failed write, so the count of 2 covers just the two failed loads,
  // one line each.
  testing_support::LogCapture log;
  EXPECT_FALSE(loadImageFile((dir_ / "junk.svg").string()));
  EXPECT_FALSE(loadImageFile((dir_ / "none.png").string()));
  EXPECT_EQ(log.lines().size(), 2u);
  Image broken("broken", "\x89PNG garbage", Image::Encoding::Png, 4, 4, false);
  EXPECT_TRUE(renderImage(broken).isNull());
  EXPECT_FALSE(pngData(broken));
}

TEST_F(ImageTest, TintsFillThePixelsAndTemplatesTakeTheGivenColour) {
  ImageRef plain = redPng(2, 2);
  EXPECT_EQ(renderImage(*plain, {}, 1, Color::rgba(0, 1, 0)).pixelColor(1, 1), QColor(255, 0, 0));  // not a template
  // Same red data as plain; the template flag alone makes the given colour count.
  auto tmpl = std::make_shared<Image>("t", plain->data(), Image::Encoding::Png, 2, 2, true);
  EXPECT_EQ(renderImage(*tmpl, {}, 1, Color::rgba(0, 1, 0)).pixelColor(1, 1), QColor(0, 255, 0));
  EXPECT_EQ(renderImage(*tmpl->tinted(Color::rgba(0, 0, 1))).pixelColor(1, 1), QColor(0, 0, 255));
}

}  // namespace
