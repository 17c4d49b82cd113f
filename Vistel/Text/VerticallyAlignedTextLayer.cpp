/*
 * Lowers the text: height 30, font size 20 give 5 - 2 = 3.
 */
#include "Vistel/Text/VerticallyAlignedTextLayer.h"

namespace Vistel {

double VerticallyAlignedTextLayer::textOffset() const {
  double h = bounds().height();
  return (h - fontSize()) * 0.5 + fontSize() / (-10.0);
}

}  // namespace Vistel
