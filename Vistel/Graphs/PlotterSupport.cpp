/*
 * Turns series, paths and texts into the pieces that plotters and axes put on screen. The make
 * functions return new layers that the caller still has to add to a host, while the paint
 * functions restyle a gradient line or area the caller already has. State is kept in two places:
 * the values taken for a draw, and the text sizes remembered between draws.
 */
#include "Vistel/Graphs/PlotterSupport.h"

#include <algorithm>
#include <cmath>

#include "Vistel/Look/DrawingHelpers.h"

namespace Vistel {

// With 10 values, a width of 20 and a distance of 5 there are 4 places and a step of 10 / 4 = 2,
// so indexes 0, 2, 4 and 6 are kept. The step is rounded down, which keeps (m - 1) * step inside
// the series.
Series thinnedSeries(const Series& all, double width, double minimumDistance) {
  const double places = minimumDistance > 0 ? std::floor(width / minimumDistance) : INFINITY;
  if (!std::isfinite(places)) return all;
  if (!(places > 0)) return {};
  const std::size_t n = all.size();
  // Compared as doubles before the cast, because converting a double too large for size_t is
  // undefined.
  const std::size_t m = places >= double(n) ? n : static_cast<std::size_t>(places);
  const std::size_t step = n > m ? n / m : 1;
  Series kept;
  kept.reserve(m);
  for (std::size_t i = 0; i < m; ++i) kept.push_back(all[i * step]);
  return kept;
}

void ThinningPlotterBase::takeDrawnData(Series snapshot, double width) {
  mData_ = truncateData && !truncated_ ? thinnedSeries(snapshot, width, minimumDistance) : std::move(snapshot);
}

std::shared_ptr<platform::ShapeLayer> makeFilledLayer(const platform::LayerRef& host, const platform::Color& color,
                                                      const platform::Path& path) {
  auto shape = platform::ShapeLayer::make();
  shape->setFrame(host->bounds());
  shape->setContentsScale(mainScaleFactor());
  shape->setFillColor(color);
  shape->setStrokeColor(std::nullopt);
  shape->setPath(cgPath(path));
  return shape;
}

void paintLine(GradientLayer& line, const platform::Path& path, const LineLook& look) {
  line.setStrokeColor(look.strokeColor);
  line.setFillColor(std::nullopt);
  line.setPath(path);
  line.setLineWidth(look.lineWidth);
  line.setLineJoin(look.lineJoin);
  line.setLineDashPhase(look.lineDashPhase);
  line.setLineDashPattern(look.lineDashPattern);
  line.setStartPoint(look.startPoint);
  line.setEndPoint(look.endPoint);
}

void paintArea(GradientLayer& area, const platform::Path& path, platform::Point start, platform::Point end) {
  area.setPath(path);
  area.setLineWidth(0);
  area.setStrokeColor(platform::Color::system("clearColor"));
  area.setFillColor(platform::Color::system("blackColor"));
  area.setStartPoint(start);
  area.setEndPoint(end);
}

// Expects the path to end at the line's right end. y grows downwards: a host 200 high with an
// offset of 24 puts the baseline at 176.
void closeToBaseline(platform::Path& path, platform::Size host, double lineWidth, double bottomOffset) {
  const double baseline = host.height - bottomOffset;
  path.lineTo({host.width + lineWidth, baseline});
  path.lineTo({-lineWidth, baseline});
  path.close();
}

// The gradient layer made here is never added to a host; it serves as a copy of the line's
// gradient from which the pixel colour at the centre is read.
std::shared_ptr<platform::ShapeLayer> makeJoinMarker(const platform::LayerRef& host, const GradientLayer& line,
                                                     platform::Point start, platform::Point end, platform::Point centre,
                                                     double radius) {
  auto gradient = platform::GradientLayer::make();
  gradient->setFrame(line.bounds());
  gradient->setColors(line.colors());
  gradient->setStartPoint(start);
  gradient->setEndPoint(end);
  platform::Path circle;
  circle.moveTo(centre);
  circle.appendArc(centre, radius, 0, 360);
  return makeFilledLayer(host, pixelColor(*gradient, centre.x, centre.y), circle);
}

platform::Size measureText(const std::string& text, const platform::Font& font, platform::Size box) {
  const platform::Size size = platform::textMeasurer().boundingSize(text, font, box.width);
  return {std::min(size.width, box.width), std::min(size.height, box.height)};
}

platform::Size LabelSizes::operator()(const std::string& text, const platform::Font& font, platform::Size box) {
  const platform::TextMeasurer* measurer = &platform::textMeasurer();
  // The sizes are keyed by text alone, so they hold for one measurer, font and box; a change in
  // one of them empties the map. The size limit bounds memory when the texts keep changing.
  if (measurer != measurer_ || !(font == font_) || !(box == box_) || sizes_.size() >= 4096) {
    sizes_.clear();
    measurer_ = measurer;
    font_ = font;
    box_ = box;
  }
  auto [at, added] = sizes_.try_emplace(text);
  if (added) at->second = measureText(text, font, box);
  return at->second;
}

std::shared_ptr<platform::TextLayer> makeLabel(const std::string& text, const platform::Font& font,
                                               const platform::Color& color, const platform::Rect& frame,
                                               platform::TextLayer::Alignment alignment) {
  auto label = platform::TextLayer::make();
  label->setFont(font);
  label->setFontSize(font.pointSize);
  label->setForegroundColor(color);
  label->setString(text);
  label->setFrame(frame);
  label->setWrapped(false);
  label->setAlignmentMode(alignment);
  label->setContentsScale(mainScaleFactor());
  return label;
}

// The result is at least 1, so callers can use it as a divisor or loop step. 1000 items in 300
// points have room for 301, and 1000 / 301 rounded up gives every 4th, 250 labels. A width that is
// not finite leaves room for one.
std::size_t labelStride(std::size_t count, double width) {
  const double room = std::isfinite(width) ? std::max(1.0, std::floor(width) + 1) : 1.0;
  if (double(count) <= room) return 1;
  return static_cast<std::size_t>(std::ceil(double(count) / room));
}

}  // namespace Vistel
