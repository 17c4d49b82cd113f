#include "platform/ui/Controls.h"

#include <QPainter>
#include <algorithm>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/QtConvert.h"

namespace platform {

// ---- TextField ----

TextField::TextField(const Rect& frame, std::string text) : View(frame), text_(std::move(text)) {}

void TextField::setStringValue(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  setNeedsDisplay();
}

void TextField::setFont(Font font) {
  font_ = std::move(font);
  setNeedsDisplay();
}

void TextField::setTextColor(Color color) {
  color_ = std::move(color);
  setNeedsDisplay();
}

void TextField::setAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void TextField::setWraps(bool wraps) {
  wraps_ = wraps;
  setNeedsDisplay();
}

Size TextField::fittingSize(double width) const {
  if (text_.empty()) return {0, textMeasurer().metrics(font_).lineHeight()};
  return wraps_ ? textMeasurer().boundingSize(text_, font_, width) : textMeasurer().lineSize(text_, font_);
}

void TextField::draw(GraphicsContext& context, const Rect&) {
  if (text_.empty()) return;
  if (!wraps_) {
    context.drawText(text_, bounds(), font_, color_, alignment_);
    return;
  }
  QPainter& p = context.painter();
  p.save();
  p.setFont(toQFont(font_, p.device()->logicalDpiY()));
  p.setPen(toQColor(color_));
  int flags = Qt::AlignTop | Qt::TextWordWrap;
  flags |= alignment_ == TextAlignment::Right    ? Qt::AlignRight
           : alignment_ == TextAlignment::Center ? Qt::AlignHCenter
                                                 : Qt::AlignLeft;
  p.drawText(toQRectF(bounds()), flags, QString::fromStdString(text_));
  p.restore();
}

// ---- Button ----

Button::Button(const Rect& frame, std::string title, Style style)
    : View(frame), title_(std::move(title)), style_(style) {}

void Button::setTitle(std::string title) {
  title_ = std::move(title);
  setNeedsDisplay();
}

void Button::setEnabled(bool enabled) {
  enabled_ = enabled;
  setNeedsDisplay();
}

void Button::setFont(Font font) {
  font_ = std::move(font);
  setNeedsDisplay();
}

void Button::performClick() {
  if (enabled_ && action) action(*this);
}

void Button::mouseDown(const MouseEvent&) {
  if (!enabled_) return;
  pressed_ = true;
  setNeedsDisplay();
}

void Button::mouseUp(const MouseEvent& event) {
  bool click = pressed_ && bounds().contains(event.location);
  pressed_ = false;
  setNeedsDisplay();
  if (click) performClick();
}

void Button::draw(GraphicsContext& context, const Rect&) {
  Color text = !enabled_               ? Color::system("disabledControlTextColor")
               : style_ == Style::Link ? Color::system("linkColor")
                                       : Color::system("controlTextColor");
  if (style_ == Style::Push) {
    Rect r = bounds().insetBy(0.5, 0.5);
    Path bezel = Path::roundedRect(r, 6, 6);
    context.fill(bezel, Color::system(pressed_ ? "selectedContentBackgroundColor" : "controlColor"));
    context.stroke(bezel, Color::system("separatorColor"));
    if (pressed_) text = Color::system("whiteColor");
  } else if (pressed_) {
    text = text.withAlpha(0.6);
  }
  double lineHeight = textMeasurer().lineSize(title_, font_).height;
  Rect line = Rect::make(0, (bounds().height() - lineHeight) / 2, bounds().width(), lineHeight);
  context.drawText(title_, line, font_, text, TextAlignment::Center);
}

// ---- ImageView ----

ImageView::ImageView(const Rect& frame, ImageRef image) : View(frame), image_(std::move(image)) {}

void ImageView::setImage(ImageRef image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setContentTintColor(std::optional<Color> tint) {
  tint_ = std::move(tint);
  setNeedsDisplay();
}

Rect ImageView::imageRect() const {
  if (!image_) return {};
  Size size{image_->width(), image_->height()};
  Rect b = bounds();
  double scale = 1;
  if (size.width > 0 && size.height > 0) {
    scale = std::min({1.0, b.width() / size.width, b.height() / size.height});
  }
  double w = size.width * scale, h = size.height * scale;
  return Rect::make((b.width() - w) / 2, (b.height() - h) / 2, w, h);
}

void ImageView::draw(GraphicsContext& context, const Rect&) {
  if (!image_) return;
  std::optional<Color> fill;
  if (image_->isTemplate()) fill = tint_ ? *tint_ : Color::system("labelColor");
  context.drawImage(*image_, imageRect(), fill);
}

}  // namespace platform
