#include "platform/ui/LegibleIcon.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace platform {
namespace {

// The narrowest a line is drawn before it is drawn smaller.
constexpr double kLeastNarrowing = 0.7;
// A line narrowed this far still counts as fitting before a decimal goes.
constexpr double kFittingNarrowing = 0.85;
// Pixels the halo takes on each side of a line.
constexpr double kHalo = 1;

QFont lineFont(int pixelSize) {
  QFont font;
  // Condensed faces first: at 22 pixels "1.1M" fits in 8-pixel-high digits.
  font.setFamilies({"DejaVu Sans Condensed", "Nimbus Sans Narrow", "Liberation Sans Narrow", "DejaVu Sans"});
  font.setStretch(QFont::Condensed);
  font.setBold(true);
  font.setPixelSize(std::max(1, pixelSize));
  // Bold glyphs have room to spare between them at this size.
  font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
  return font;
}

// The line's font size: at 22 pixels, two lines of 11 pixels (digits 8
// high); larger slots grow the font more slowly than the slot, so that a
// line holds more digits. One line alone is drawn no larger than two.
int fontPixels(int pixels, std::size_t lines) {
  const double lineHeight = double(pixels) / double(std::max<std::size_t>(1, lines));
  const double grown = pixels <= 22 ? pixels / 2.0 : 11 + (pixels - 22) * 0.25;
  return int(std::lround(std::min(lineHeight, grown)));
}

std::vector<const IconReading*> shownReadings(const std::vector<IconReading>& readings) {
  std::vector<const IconReading*> out;
  for (const IconReading& r : readings) {
    out.push_back(&r);
    if (out.size() == 2) break;
  }
  return out;
}

// The line's texts from the most telling to the shortest.
std::vector<std::string> candidates(const IconReading& reading, bool arrow) {
  std::vector<std::string> out;
  for (int d = std::max(0, reading.decimals); d >= 0; --d) {
    out.push_back(iconLine(reading, d, arrow));
    if (!reading.value) break;
  }
  return out;
}

struct Fitted {
  QString text;
  double narrowing = 1;  // horizontal scale
  double shrink = 1;     // both directions, past the least narrowing
};

// The width of the line's ink (its side bearings aside).
double inkWidth(const QFontMetricsF& metrics, const QString& line) { return metrics.tightBoundingRect(line).width(); }

Fitted fit(const IconReading& reading, const QFont& font, double room, bool arrow) {
  QFontMetricsF metrics(font);
  const std::vector<std::string> texts = candidates(reading, arrow);
  for (const std::string& text : texts) {
    QString line = QString::fromStdString(text);
    const double width = inkWidth(metrics, line);
    if (width <= room) return {line};
    if (width * kFittingNarrowing <= room) return {line, room / width};
  }
  Fitted f{QString::fromStdString(texts.back())};
  const double width = inkWidth(metrics, f.text);
  if (width <= 0) return f;
  f.narrowing = room / width;
  if (f.narrowing < kLeastNarrowing) {
    f.shrink = f.narrowing / kLeastNarrowing;
    f.narrowing = kLeastNarrowing;
  }
  return f;
}

// The lines as drawn: the most telling number that fits; arrows in front
// only where every line keeps its number with its arrow.
std::vector<Fitted> fitLines(const std::vector<const IconReading*>& shown, const QFont& font, double room) {
  std::vector<Fitted> plain, arrowed;
  bool arrows = true;
  for (const IconReading* reading : shown) {
    plain.push_back(fit(*reading, font, room, false));
    if (reading->direction == IconReading::Direction::None) {
      arrowed.push_back(plain.back());
      continue;
    }
    arrowed.push_back(fit(*reading, font, room, true));
    // The same number, with the arrow before it, unnarrowed beyond fitting.
    const QString withArrow =
        (reading->direction == IconReading::Direction::Up ? QString("↑") : QString("↓")) + plain.back().text;
    arrows = arrows && arrowed.back().text == withArrow && arrowed.back().shrink == 1;
  }
  return arrows ? arrowed : plain;
}

// One line drawn at the font's own size: the text over its halo (the text's
// coverage grown by a pixel), and where its baseline lies in the picture.
// Glyphs drawn untransformed come from the font's glyph cache, and the halo
// costs one pass over a few hundred pixels rather than stroking outlines.
// `sx` and `sy` scale the glyphs (narrowing, shrinking).
struct Line {
  QImage image;
  double baseline = 0;
};

Line drawnLine(const QString& text, const QFont& font, const QFontMetricsF& metrics, const IconColors& colors,
               double sx, double sy) {
  const QRectF ink = metrics.tightBoundingRect(text);
  const int pad = int(kHalo) + 1;
  const int w = int(std::ceil(ink.width() * sx)) + 2 * pad, h = int(std::ceil(ink.height() * sy)) + 2 * pad;
  QImage glyphs(std::max(1, w), std::max(1, h), QImage::Format_ARGB32_Premultiplied);
  glyphs.fill(Qt::transparent);
  // Narrowed glyphs are drawn narrowed (not a picture of them squeezed).
  const QPointF origin(pad - ink.left() * sx, std::round(pad - ink.top() * sy));
  {
    QPainter g(&glyphs);
    g.setRenderHint(QPainter::TextAntialiasing);
    g.setFont(font);
    g.setPen(colors.text);
    g.translate(origin);
    g.scale(sx, sy);
    g.drawText(QPointF(0, 0), text);
  }
  QImage out(glyphs.size(), QImage::Format_ARGB32_Premultiplied);
  const QRgb halo = colors.halo.rgba();
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      // A round pixel: the diagonal neighbours count a little over half.
      int coverage = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        if (y + dy < 0 || y + dy >= out.height()) continue;
        const auto* near = reinterpret_cast<const QRgb*>(glyphs.constScanLine(y + dy));
        for (int dx = -1; dx <= 1; ++dx) {
          if (x + dx < 0 || x + dx >= out.width()) continue;
          const int a = qAlpha(near[x + dx]);
          coverage = std::max(coverage, dx != 0 && dy != 0 ? a * 3 / 5 : a);
        }
      }
      const int a = coverage * qAlpha(halo) / 255;
      row[x] = qRgba(qRed(halo) * a / 255, qGreen(halo) * a / 255, qBlue(halo) * a / 255, a);
    }
  }
  {
    QPainter o(&out);
    o.drawImage(0, 0, glyphs);
  }
  return {out, origin.y()};
}

}  // namespace

IconColors iconColors(bool darkPanel, std::optional<QColor> hostText) {
  QColor text = hostText && hostText->isValid() ? *hostText : (darkPanel ? QColor(Qt::white) : QColor(Qt::black));
  text.setAlpha(255);
  const bool lightText = text.lightness() >= 128;
  QColor halo = lightText ? QColor(0, 0, 0, 200) : QColor(255, 255, 255, 210);
  return {text, halo};
}

std::string iconUnit(const std::string& unit) {
  std::string letters = unit;
  if (letters.size() > 2 && letters.compare(letters.size() - 2, 2, "/s") == 0) letters.resize(letters.size() - 2);
  // A prefix with bytes keeps the prefix ("KB" -> "K"); bits keep their "b".
  if (letters.size() == 2 && letters[1] == 'B') letters.resize(1);
  return letters;
}

std::string iconLine(const IconReading& reading, int decimals, bool arrow) {
  std::string out;
  if (arrow) {
    if (reading.direction == IconReading::Direction::Up) out = "↑";
    if (reading.direction == IconReading::Direction::Down) out = "↓";
  }
  if (!reading.value) return out + (reading.text.empty() ? std::string("-") : reading.text);
  const double value = std::isfinite(*reading.value) ? *reading.value : 0.0;
  return out + fmt::format("{:.{}f}", value, std::clamp(decimals, 0, 6)) + iconUnit(reading.unit);
}

std::vector<std::string> legibleIconLines(const std::vector<IconReading>& readings, int pixels) {
  std::vector<std::string> out;
  const auto shown = shownReadings(readings);
  const QFont font = lineFont(fontPixels(pixels, shown.size()));
  for (const Fitted& f : fitLines(shown, font, pixels - 2 * kHalo)) out.push_back(f.text.toStdString());
  return out;
}

QImage legibleIcon(const std::vector<IconReading>& readings, int pixels, const IconColors& colors) {
  pixels = std::max(1, pixels);
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const auto shown = shownReadings(readings);
  if (shown.empty()) return image;
  const QFont font = lineFont(fontPixels(pixels, shown.size()));
  const QFontMetricsF metrics(font);
  const double lineHeight = double(pixels) / double(shown.size());
  const double room = pixels - 2 * kHalo;

  QPainter p(&image);
  const std::vector<Fitted> lines = fitLines(shown, font, room);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Fitted& f = lines[i];
    const Line line = drawnLine(f.text, font, metrics, colors, f.narrowing * f.shrink, f.shrink);
    // The digits' height centred in the line, on whole pixels.
    const double digits = metrics.capHeight() * f.shrink;
    const double baseline = std::round(double(i) * lineHeight + (lineHeight + digits) / 2);
    p.drawImage(QPointF(std::round((pixels - line.image.width()) / 2.0), baseline - line.baseline), line.image);
  }
  return image;
}

}  // namespace platform
