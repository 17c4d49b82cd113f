/*
 * Computes text sizes by plain arithmetic from a font's point size and weight, without loading a
 * font.
 */
#include "tests/support/ui/FakeTextMeasurer.h"

namespace testing_support {

platform::FontMetrics FakeTextMeasurer::metrics(const platform::Font& font) const {
  double s = font.pointSize;
  return {0.8 * s, 0.2 * s, 0, 0.7 * s, 0.5 * s};
}

platform::Size FakeTextMeasurer::lineSize(const std::string& utf8, const platform::Font& font) const {
  std::size_t characters = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++characters;  // count code points, not bytes
  }
  // At 10 points, four characters are 20 wide, or 22 from bold weight up.
  double width = 0.5 * font.pointSize * static_cast<double>(characters);
  if (font.weight >= platform::Font::Weight::Bold) width *= 1.1;
  return {width, font.pointSize};
}

}  // namespace testing_support
