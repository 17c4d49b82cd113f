/*
 * Draws two kinds of x axis as text labels, one of them with tick marks, into the bottom of a host
 * layer. Each draw first takes away the layers of the previous one, then checks its input, so
 * input that is refused leaves the axis blank. Labels are measured before they are placed, because
 * their position depends on their width. The value axis checks and rebuilds its number format
 * before any number is printed with it.
 */
#include "Vistel/Graphs/PointAndValueAxes.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Baselith/DataProvider/ArrayHelpers.h"
#include "Vistel/Graphs/GraphMath.h"
#include "Vistel/Graphs/PlotterSupport.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/Modes.h"

namespace Vistel {
namespace {

using platform::Color;
using platform::Font;
using platform::Path;
using platform::Rect;

constexpr std::size_t kMaxWidthDigits = 2;
constexpr int kMaxPrecision = 20;

// A number format taken apart: the text before and after the one floating
// conversion, and the conversion rebuilt from the parts that were checked.
struct NumberFormat {
  std::string before;
  std::string conversion;
  std::string after;
};

// Splits "about %5.1f%%" into "about ", "%5.1f" and "%". The rebuilt conversion takes exactly one
// double: a star, a length modifier or an integer or string conversion is refused, since each
// would make snprintf read an argument that is not passed.
std::optional<NumberFormat> parseNumberFormat(const std::string& format) {
  NumberFormat parsed;
  bool found = false;
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i++];
    std::string& literal = found ? parsed.after : parsed.before;
    if (c != '%') {
      literal += c;
      continue;
    }
    // Stored as a single percent sign, because the literal parts are joined to the number later
    // and never go through snprintf.
    if (i < format.size() && format[i] == '%') {
      literal += '%';
      ++i;
      continue;
    }
    if (found) return std::nullopt;  // a second conversion
    std::string spec = "%";
    while (i < format.size() && std::strchr("-+ #0", format[i]) && spec.size() < 6) spec += format[i++];
    // Leading zeros were already taken as flags above, so this counts the digits from the first
    // nonzero one; "%123f" is refused at its third digit.
    std::size_t digits = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
      if (++digits > kMaxWidthDigits) return std::nullopt;
      spec += format[i++];
    }
    if (i < format.size() && format[i] == '.') {
      spec += format[i++];
      int precision = 0;
      std::size_t precisionDigits = 0;
      // No digits after the point is accepted and means a precision of 0, as in "%.f".
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        precision = precision * 10 + (format[i] - '0');
        if (++precisionDigits > 2 || precision > kMaxPrecision) return std::nullopt;
        spec += format[i++];
      }
    }
    if (i >= format.size() || !std::strchr("fFeEgGaA", format[i])) return std::nullopt;
    spec += format[i++];
    parsed.conversion = std::move(spec);
    found = true;
  }
  if (!found) return std::nullopt;
  return parsed;
}

std::string formatNumber(const NumberFormat& format, double value) {
  char buffer[512];
  // The conversion is one checked floating conversion of bounded width and
  // precision; a larger number than the buffer holds is cut, never overrun.
  const int written = std::snprintf(buffer, sizeof buffer, format.conversion.c_str(), value);
  // snprintf returns the length the full text would have had, so it is held to the 511 characters
  // that fit beside the terminator. A negative result is an error and gives an empty number.
  std::string number =
      written > 0 ? std::string(buffer, std::min<std::size_t>(std::size_t(written), sizeof buffer - 1)) : std::string();
  return format.before + number + format.after;
}

}  // namespace

PointAxis::PointAxis(std::vector<std::shared_ptr<AxisPoint>> pointList, double maximum)
    : points(std::move(pointList)), max(maximum), lineColor(Color::system("separatorColor")) {}

void PointAxis::remove() {
  Baselith::removeAllLayers(layers_);
  points.clear();
}

void PointAxis::draw(const platform::LayerRef& layer, double) {
  // Clears the layers directly instead of calling remove(), which would also forget the points
  // about to be drawn.
  Baselith::removeAllLayers(layers_);
  if (points.empty() || !layer) return;
  drawPoints(layer);
}

void PointAxis::drawPoints(const platform::LayerRef& layer) {
  // A maximum that is not a positive finite number places nothing.
  if (!(max > 0) || !std::isfinite(max)) return;
  const double width = layer->bounds().width();
  const double height = layer->bounds().height();
  const double frameHeight = layer->frame().height();
  const Font font = Font::system(fontSize, fontWeight);
  const std::size_t stride = labelStride(points.size(), width);
  Path ticks;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const AxisPoint& point = *points[i];
    // Positive infinity ends the loop here, while NaN compares false and is skipped by the next
    // check along with negative infinity.
    if (point.value > max) break;
    if (!std::isfinite(point.value)) continue;
    const double ratio = point.value / max;
    // With a width of 300, a max of 24 and a radius of 2, the value 12 gives a ratio of 0.5 and x
    // = 149.
    const double x = width * ratio - tickRadius / 2;
    ticks.moveTo({x, height - 24});
    ticks.lineTo({x, height - 21});
    // The tick is already in the path, so the stride thins out labels and leaves the ticks alone.
    // It counts list positions, including points without text.
    if (!point.text || i % stride != 0) continue;
    const platform::Size size = measureText(*point.text, font, {64, 20});
    double left = ratio * width - tickRadius / 2 - size.width / 2;
    // A label that would pass the right edge is pulled in to end one point before it: 30 wide at
    // the max of a 300-point axis, it moves from 284 to 269.
    if (left + size.width > width) left = width - size.width - 1;
    auto label = makeLabel(*point.text, font, Color::system("secondaryLabelColor"),
                           Rect::make(left, frameHeight - 24 + 2 + size.height / 2, size.width, 20),
                           platform::TextLayer::Alignment::Center);
    layer->addSublayer(label);
    layers_.push_back(std::move(label));
  }
  tickLayer_->setPath(cgPath(ticks));
  tickLayer_->setStrokeColor(Color::system("tertiaryLabelColor"));
  tickLayer_->setFillColor(std::nullopt);
  // The one tick layer is reused between draws; listing it with the labels lets the next draw or
  // remove() take it away too.
  layers_.push_back(tickLayer_);
  layer->addSublayer(tickLayer_);
}

ValueAxis::ValueAxis(double minimum, double maximum, int segments)
    : min(minimum), max(maximum), segmentCount(segments) {}

void ValueAxis::remove() { Baselith::removeAllLayers(layers_); }

std::optional<std::string> ValueAxis::valueText(double value) const {
  auto format = parseNumberFormat(formatString);
  if (!format) return std::nullopt;
  std::string text = formatNumber(*format, value);
  if (unit) text += " " + *unit;
  return text;
}

// An empty month name counts as no label, so that position is left blank while the others are
// still drawn.
std::optional<std::string> ValueAxis::labelText(double value) const {
  if (formatType == ValueAxisFormatType::monthShortName) {
    std::string month = Utilities::monthLabel(value);
    if (month.empty()) return std::nullopt;
    return month;
  }
  return valueText(value);
}

// Centres the text vertically in the 24-point band: in a layer 200 high, a text 14 high runs from
// 181 to 195, around 188.
void ValueAxis::addLabel(const platform::LayerRef& layer, const Font& font, const std::string& text, double x,
                         double width, double height) {
  auto label = makeLabel(text, font, Color::system("secondaryLabelColor"),
                         Rect::make(x, layer->frame().height() - 12 - height / 2, width, height),
                         platform::TextLayer::Alignment::Center);
  layer->addSublayer(label);
  layers_.push_back(std::move(label));
}

void ValueAxis::draw(const platform::LayerRef& layer, double) {
  remove();
  if (formatString.empty() || !(max > 0) || !(max > min) || !layer) return;
  // A range that is not finite has no positions or values to show.
  if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(max - min)) return;
  if (formatType == ValueAxisFormatType::formatString && !parseNumberFormat(formatString)) return;
  const platform::Size frame = layer->frame().size;
  const double width = frame.width;
  const Font font = Font::system(fontSize, fontWeight);
  // The left edge is passed as a function of the text width, which is known only once the text is
  // made and measured.
  auto place = [&](double value, auto&& left) {
    auto text = labelText(value);
    if (!text) return;
    const platform::Size size = measureText(*text, font, frame);
    addLabel(layer, font, *text, left(size.width), size.width, size.height);
  };
  place(min, [](double) { return 4.0; });
  place(max, [&](double w) { return width - w - 4; });
  const int segments = std::max(1, segmentCount);
  const double step = width / segments;
  const std::size_t stride = labelStride(std::size_t(segments), width);
  // Starts past 0 and stops before the last boundary, since both ends already have labels set 4
  // points inside the edges. From 0 to 100 in 4 segments over 300 points, k = 1 prints 25 centred
  // on x = 75.
  for (std::size_t k = stride; k < std::size_t(segments); k += stride) {
    const double value = min + (max - min) / segments * double(k);
    place(value, [&](double w) { return double(k) * step - w / 2; });
  }
}

}  // namespace Vistel
