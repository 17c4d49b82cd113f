#include "platform/ui/Controls.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/QtConvert.h"

namespace platform {

// ---- TextField ----

TextField::TextField(const Rect& frame, std::string text) : View(frame), text_(std::move(text)) {}

void TextField::setStringValue(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

namespace {
const Font& defaultControlFont() {
  static const Font font = Font::system(13);
  return font;
}
}  // namespace

const Font& TextField::font() const { return font_ ? *font_ : defaultControlFont(); }

void TextField::setFont(std::optional<Font> font) {
  font_ = std::move(font);
  invalidateIntrinsicContentSize();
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
  if (text_.empty()) return {0, textMeasurer().metrics(font()).lineHeight()};
  return wraps_ ? textMeasurer().boundingSize(text_, font(), width) : textMeasurer().lineSize(text_, font());
}

Size TextField::intrinsicContentSize() const {
  if (wraps_) return View::intrinsicContentSize();
  return fittingSize();
}

void TextField::describe(Facts& facts) const {
  facts.emplace_back("text", text_);
  if (wraps_ || text_.empty()) return;
  // Where the one line lies across the field: offset and width in points.
  // A width beyond the field's says the text is cut at the field's edge.
  const int needed = int(std::ceil(fittingSize().width));
  const int room = int(std::lround(bounds().size.width));
  const int offset = alignment_ == TextAlignment::Right    ? room - needed
                     : alignment_ == TextAlignment::Center ? (room - needed) / 2
                                                           : 0;
  facts.emplace_back("text-span", std::to_string(offset) + "," + std::to_string(needed));
}

void TextField::draw(GraphicsContext& context, const Rect&) {
  if (text_.empty() || !font_) return;
  if (!wraps_) {
    context.drawText(text_, bounds(), *font_, color_, alignment_);
    return;
  }
  QPainter& p = context.painter();
  p.save();
  p.setFont(toQFont(*font_, p.device()->logicalDpiY()));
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
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void Button::setEnabled(bool enabled) {
  enabled_ = enabled;
  setNeedsDisplay();
}

const Font& Button::font() const { return font_ ? *font_ : defaultControlFont(); }

void Button::setFont(std::optional<Font> font) {
  font_ = std::move(font);
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void Button::setImage(ImageRef image) {
  image_ = std::move(image);
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

Size Button::intrinsicContentSize() const {
  Size text = title_.empty() || !font_ ? Size{0, 0} : textMeasurer().lineSize(title_, *font_);
  Size content = text;
  if (image_) {
    content.width += image_->width() + (text.width > 0 ? kImageSpacing : 0);
    content.height = std::max(content.height, image_->height());
  }
  if (style_ == Style::Link) return content;
  return {content.width + 2 * kPushHorizontalPadding, std::max(kPushMinimumHeight, content.height + 6)};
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

void Button::describe(Facts& facts) const { facts.emplace_back("title", title_); }

void ImageView::describe(Facts& facts) const {
  if (image_) facts.emplace_back("image", image_->name());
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
  // Image and title side by side, centred as one.
  Size textSize = title_.empty() || !font_ ? Size{0, 0} : textMeasurer().lineSize(title_, *font_);
  double imageWidth = image_ ? image_->width() + (textSize.width > 0 ? kImageSpacing : 0) : 0;
  double x = (bounds().width() - imageWidth - textSize.width) / 2;
  if (image_) {
    Rect at = Rect::make(x, (bounds().height() - image_->height()) / 2, image_->width(), image_->height());
    context.drawImage(*image_, at, image_->isTemplate() ? std::optional<Color>(text) : std::nullopt);
  }
  if (textSize.width <= 0) return;
  drawVerticallyCentered(title_, context, Rect::make(x + imageWidth, 0, textSize.width, bounds().height()),
                         TextAttributes{*font_, text, {TextAlignment::Center}});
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
