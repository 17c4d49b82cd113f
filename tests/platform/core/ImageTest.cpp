/*
 * Checks how an image gets its size, from the text of an SVG or the header of a PNG, and that
 * configuring or tinting gives a new image and leaves the source as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/Image.h"

using platform::Image;

TEST(Image, SvgSizeComesFromViewBoxThenWidthAndHeight) {
  struct Case {
    const char* svg;
    double width, height;
  };
  // A usable viewBox wins over width and height, so the second row gives 24 x 12 and not 48 x 24.
  // The name must match whole: data-viewBox is passed over.
  const Case cases[] = {
      {R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"/>)", 16, 16},
      {R"(<svg viewBox='0,0,24,12' width="48" height="24"/>)", 24, 12},
      {R"(<?xml version="1.0"?><svg width="30px" height="20px"/>)", 30, 20},
      {R"(<svg
             viewBox = "2 2 10 5">)",
       10, 5},
      {R"(<svg data-viewBox="0 0 99 99" viewBox="0 0 8 4"/>)", 8, 4},
      // Unusable sizes fall back to 16 x 16.
      {R"(<svg viewBox="0 0 0 16"/>)", 16, 16},
      {R"(<svg viewBox="0 0 -5 16" width="-1" height="3"/>)", 16, 16},
      {R"(<svg viewBox="nonsense"/>)", 16, 16},
      {R"(<svg viewBox="0 0 1e999 16"/>)", 16, 16},
      {R"(<svg viewBox="0 0 16)", 16, 16},
      {"", 16, 16},
      {"not svg at all", 16, 16},
  };
  for (const auto& c : cases) {
    auto image = Image::fromSvg("x", c.svg, true);
    EXPECT_EQ(image->width(), c.width) << c.svg;
    EXPECT_EQ(image->height(), c.height) << c.svg;
    EXPECT_TRUE(image->isTemplate());
    // Even empty or broken text gives an image, with its source kept unchanged; fromPng() below
    // gives none for bad input.
    EXPECT_EQ(image->data(), c.svg);
  }
}

TEST(Image, PngNeedsSignatureAndSoundHeader) {
  // Most significant byte first, as PNG stores numbers: 640 becomes 00 00 02 80.
  auto be32 = [](std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  // Builds 33 bytes: 8 of signature, 4 of length, 4 of type, 13 of header data and 4 in the
  // checksum's place, left zero.
  auto png = [&](std::uint32_t w, std::uint32_t h, std::uint32_t length = 13, const char* type = "IHDR") {
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(length) + type + be32(w) + be32(h) + std::string(5, '\0') +
           std::string(4, '\0');
  };
  auto good = Image::fromPng("p", png(640, 480));
  ASSERT_TRUE(good);
  EXPECT_EQ(good->width(), 640);
  EXPECT_EQ(good->height(), 480);
  EXPECT_EQ(good->encoding(), Image::Encoding::Png);
  EXPECT_FALSE(good->isTemplate());

  EXPECT_FALSE(Image::fromPng("p", png(0, 10)));
  EXPECT_FALSE(Image::fromPng("p", png(10, 0)));
  // One more than the largest side PNG allows, 2^31 - 1.
  EXPECT_FALSE(Image::fromPng("p", png(0x80000000u, 1)));
  EXPECT_FALSE(Image::fromPng("p", png(1, 1, 12)));
  EXPECT_FALSE(Image::fromPng("p", png(1, 1, 13, "IDAT")));
  // One byte short of the 33.
  EXPECT_FALSE(Image::fromPng("p", png(1, 1).substr(0, 32)));
  EXPECT_FALSE(Image::fromPng("p", "GIF89a" + png(1, 1)));
  EXPECT_FALSE(Image::fromPng("p", ""));
}

TEST(Image, TintAndConfigurationMakeNewImages) {
  auto base = Image::fromSvg("s", R"(<svg viewBox="0 0 32 16"/>)", true);
  // The point size becomes the height, and the width follows: 8 * 32 / 16 = 16.
  auto configured = base->configured({8, 0.3});
  EXPECT_EQ(configured->height(), 8);
  EXPECT_EQ(configured->width(), 16);  // aspect ratio kept
  EXPECT_TRUE(configured->isTemplate());
  EXPECT_EQ(base->height(), 16);
  EXPECT_FALSE(base->configuration());

  auto again = configured->configured({24, 0});
  EXPECT_EQ(again->width(), 48);
  EXPECT_EQ(again->configuration()->pointSize, 24);

  // A point size that is not a number leaves the size alone, while the weight is still taken.
  auto kept = base->configured({std::nan(""), 0.2});
  EXPECT_EQ(kept->height(), 16);
  EXPECT_EQ(kept->configuration()->weight, 0.2);

  auto tinted = configured->tinted(platform::Color::rgba(1, 0, 0));
  // Only the tinted copy stops being a template; it keeps the configuration.
  EXPECT_FALSE(tinted->isTemplate());
  EXPECT_EQ(tinted->tint(), platform::Color::rgba(1, 0, 0));
  EXPECT_EQ(tinted->configuration(), configured->configuration());
  EXPECT_TRUE(configured->isTemplate());
}
