#pragma once
// The contrast of a described text against what lies behind it on a
// screenshot, as the Web Content Accessibility Guidelines define it:
// (L1 + 0.05) / (L2 + 0.05) of the relative luminances of the glyphs' colour
// and the background. The glyphs' colour is the one the program says it
// paints the text in (text-color of --describe-windows, laid over the
// background when it is translucent); the background is read from the
// pixels of a thin ring just around the text's rectangle (text-rect), so a
// gradient or a bezel behind the text counts as it is drawn. The ratio is
// the low end of that ring (its tenth-lowest percent), so a stray line in
// the ring does not decide it while a darker or lighter part of a gradient
// does. Where the drawn ink never reaches that colour (strokes blurred
// between pixel rows), the ink's own contrast counts instead. Large text (24 px, or bold of 18.66 px) needs 3:1, other
// text 4.5:1. Header-only, Qt Gui.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/DescribedWindows.h"

namespace testing_support {

inline double relativeLuminance(const QColor& colour) {
  auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

inline double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour laid over an opaque background.
inline QColor over(const QColor& top, const QColor& background) {
  const double a = top.alphaF();
  return QColor::fromRgbF(float(top.redF() * a + background.redF() * (1 - a)),
                          float(top.greenF() * a + background.greenF() * (1 - a)),
                          float(top.blueF() * a + background.blueF() * (1 - a)));
}

inline std::optional<QRect> rectFact(const std::string& text) {
  int x, y, w, h;
  if (std::sscanf(text.c_str(), "%d,%d,%d,%d", &x, &y, &w, &h) != 4) return std::nullopt;
  return QRect(x, y, w, h);
}

struct TextContrast {
  std::string text;
  std::string kind;
  QRect rect;
  QColor glyphs;      // as laid over the background that decides the ratio
  QColor background;  // that background
  double ratio = 0;
  double needed = 4.5;
};

// The described text's contrast on the picture; nothing for a line without
// a text's look, or whose ring lies outside the picture or the area.
inline std::optional<TextContrast> measureText(const QImage& image, const Described& d, const QRect& area) {
  auto rect = rectFact(d.fact("text-rect"));
  const QColor colour(QString::fromStdString(d.fact("text-color")));
  if (!rect || rect->width() < 2 || rect->height() < 4 || !colour.isValid() || d.fact("text").empty())
    return std::nullopt;
  const QRect inside = area.intersected(image.rect());
  // The ring: the pixels two rows and columns out from the glyphs' box, clear
  // of their edges and of the bevel lines a bezel draws further out.
  const QRect outer = rect->adjusted(-2, -2, 2, 2), inner = rect->adjusted(-1, -1, 1, 1);
  if (!inside.contains(outer)) return std::nullopt;
  struct Sample {
    double ratio;
    QColor background;
  };
  std::vector<Sample> ring;
  for (int y = outer.top(); y <= outer.bottom(); ++y)
    for (int x = outer.left(); x <= outer.right(); ++x) {
      if (inner.contains(x, y)) continue;
      const QColor background(image.pixel(x, y));
      ring.push_back({contrastRatio(over(colour, background), background), background});
    }
  if (ring.empty()) return std::nullopt;
  std::sort(ring.begin(), ring.end(), [](const Sample& a, const Sample& b) { return a.ratio < b.ratio; });
  const Sample& low = ring[ring.size() / 10];
  TextContrast result;
  result.text = d.fact("text");
  result.kind = d.kind;
  result.rect = *rect;
  result.background = low.background;
  result.glyphs = over(colour, low.background);
  result.ratio = low.ratio;
  // The ink as drawn: the pixel of the text's rectangle that stands out
  // most from that background. Glyphs whose strokes fall between pixel
  // rows never reach their colour, and read as faint as they are drawn.
  double ink = 1;
  QColor inkColour = result.background;
  const QRect glyphs = rect->intersected(inside);
  for (int y = glyphs.top(); y <= glyphs.bottom(); ++y)
    for (int x = glyphs.left(); x <= glyphs.right(); ++x) {
      const QColor pixel(image.pixel(x, y));
      const double r = contrastRatio(pixel, low.background);
      if (r > ink) {
        ink = r;
        inkColour = pixel;
      }
    }
  if (ink < result.ratio) {
    result.ratio = ink;
    result.glyphs = inkColour;
  }
  const int px = std::atoi(d.fact("text-px").c_str());
  const int weight = std::atoi(d.fact("text-weight").c_str());
  result.needed = px >= 24 || (weight >= 700 && px * 3 >= 56) ? 3.0 : 4.5;
  return result;
}

}  // namespace testing_support
