/*
 * Draws text through a Qt painter with a gradient as the pen's brush. One split into lines feeds
 * both the natural size and the drawing, so the two agree on line count and widths. Text and font
 * changes go through contentChanged, which updates the size and asks for a redraw, while colour
 * changes only ask for a redraw. Nothing measured is cached: lines are split and measured again on
 * every call.
 */
#include "Vistel/Controls/GradientText.h"

#include <QLinearGradient>
#include <QPaintDevice>
#include <algorithm>
#include <sstream>

#include "Vistel/Look/Constants.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/QtConvert.h"

namespace Vistel {

using platform::Color;

const std::string& GradientText::defaultText() { return Constants::emptyString(); }

std::vector<Color> GradientText::defaultColors() {
  return {Color::system("systemRedColor"), Color::system("systemOrangeColor")};
}

platform::Font GradientText::defaultFont() { return platform::Font::boldSystem(24); }

// The font is not in the initialiser list, so it takes its default from the class; it is set
// before the body runs and measures the text.
GradientText::GradientText(std::string text, std::vector<Color> colors)
    : platform::View(), text_(std::move(text)), colors_(std::move(colors)) {
  contentChanged();
}

GradientText::GradientText(std::string text, std::vector<Color> colors, platform::Font font)
    : platform::View(), text_(std::move(text)), colors_(std::move(colors)), font_(std::move(font)) {
  contentChanged();
}

GradientText::GradientText(std::string text, const ColorGradient& gradient)
    : GradientText(std::move(text), gradient.mColors) {}

GradientText::GradientText(std::string text, const ColorGradient& gradient, platform::Font font)
    : GradientText(std::move(text), gradient.mColors, std::move(font)) {}

void GradientText::setText(std::string text) {
  text_ = std::move(text);
  contentChanged();
}
// Colours do not affect the measured size, so a repaint is enough here.
void GradientText::setColors(std::vector<Color> colors) {
  colors_ = std::move(colors);
  setNeedsDisplay();
}
void GradientText::setFont(platform::Font font) {
  font_ = std::move(font);
  contentChanged();
}

// A new text or font: a new natural size (the frame follows it where no
// constraints hold the view) and a new picture.
void GradientText::contentChanged() {
  const platform::Size natural = intrinsicContentSize();
  if (translatesAutoresizingMaskIntoConstraints() && constraints().empty()) setFrameSize(natural);
  // Needed for views held by constraints, whose frame was left alone above: their layout has to
  // ask for the new size.
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

std::vector<GradientText::Line> GradientText::lines() const {
  std::vector<Line> out;
  if (text_.empty()) return out;
  std::stringstream paragraphs(text_);
  std::string line;
  while (std::getline(paragraphs, line, '\n')) {
    out.push_back({line, platform::textMeasurer().lineSize(line, font_).width});
  }
  // getline yields no last empty line after a closing newline, so it is added here. "a\n" gives
  // "a" and "", two lines high, and "a\n\nb" gives "a", "" and "b" from the loop alone.
  if (text_.back() == '\n') out.push_back({"", 0});
  return out;
}

platform::Size GradientText::intrinsicContentSize() const {
  const std::vector<Line> all = lines();
  double width = 0;
  for (const Line& l : all) width = std::max(width, l.width);
  // Empty text has no lines and so measures 0 by 0, whatever the font.
  return {width, double(all.size()) * platform::textMeasurer().metrics(font_).lineHeight()};
}

platform::Rect GradientText::textRect() const {
  const platform::Size size = intrinsicContentSize();
  const platform::Rect b = bounds();
  // The origin turns negative when the text is larger than the view: 140 wide in 100 starts at -20
  // and sticks out equally on both sides.
  return platform::Rect::make((b.width() - size.width) / 2, (b.height() - size.height) / 2, size.width, size.height);
}

void GradientText::draw(platform::GraphicsContext& context, const platform::Rect&) {
  const std::vector<Line> all = lines();
  if (all.empty() || colors_.empty()) return;
  const platform::Rect area = textRect();
  const double lineHeight = platform::textMeasurer().metrics(font_).lineHeight();
  QPainter& p = context.painter();
  p.save();
  // The glyphs are filled by the pen's brush: a gradient over the text's width.
  QLinearGradient gradient(area.minX(), area.midY(), area.maxX(), area.midY());
  for (std::size_t i = 0; i < colors_.size(); ++i) {
    // Three colours land at 0, 0.5 and 1. A single colour is placed at 0 directly, as the division
    // would be 0 by 0.
    const double at = colors_.size() == 1 ? 0.0 : double(i) / double(colors_.size() - 1);
    gradient.setColorAt(at, platform::toQColor(colors_[i]));
  }
  gradient.setSpread(QGradient::PadSpread);
  p.setPen(QPen(QBrush(gradient), 0));
  p.setFont(platform::toQFont(font_, p.device()->logicalDpiY()));
  for (std::size_t i = 0; i < all.size(); ++i) {
    const QRectF row(area.minX(), area.minY() + double(i) * lineHeight, area.width(), lineHeight);
    p.drawText(row, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(all[i].text));
  }
  p.restore();
}

}  // namespace Vistel
