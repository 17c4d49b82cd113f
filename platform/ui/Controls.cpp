/*
 * Implements a text label, a button and an image view that draw themselves and report their look
 * as facts. Setters store a value and ask for a redraw, and those that change a label's text or
 * font, or a button's title, font or image, also invalidate the intrinsic size. The describe
 * methods repeat the arithmetic of drawing to say where the content lies, so a change to placement
 * in one belongs in the other too. Mouse events on a button pass through its pressed state to
 * performClick.
 */
#include "platform/ui/Controls.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/WindowDescription.h"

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
// Static, so that font() can return a reference even when the control holds no font of its own.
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
  // Empty text still measures one line high, so a field keeps its height when its text is cleared.
  // The width argument counts only when the field wraps.
  if (text_.empty()) return {0, textMeasurer().metrics(font()).lineHeight()};
  return wraps_ ? textMeasurer().boundingSize(text_, font(), width) : textMeasurer().lineSize(text_, font());
}

Size TextField::intrinsicContentSize() const {
  if (wraps_) return View::intrinsicContentSize();
  return fittingSize();
}

namespace {
// The one line as drawn in the room: whole, or cut with an ellipsis at its end.
QString shownLine(const std::string& text, const QFont& font, double room) {
  const QString line = QString::fromStdString(text);
  const QFontMetricsF metrics(font);
  // A line up to half a unit too wide stays whole, so a small rounding difference between
  // measuring and layout does not cost it its last letters.
  return metrics.horizontalAdvance(line) <= room + 0.5 ? line : metrics.elidedText(line, Qt::ElideRight, room);
}
}  // namespace

void TextField::describe(Facts& facts) const {
  facts.emplace_back("text", text_);
  // The text fact is reported even when empty; position, colour and font are reported only when
  // there is text to describe.
  if (text_.empty()) return;
  const QFont qfont = toQFont(font(), logicalDpiY());
  const QColor colour = toQColor(resolveColor(color_, effectiveAppearance()));
  if (wraps_) {
    const QRect drawn =
        QFontMetrics(qfont).boundingRect(rect(), Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(text_));
    // Wrapped text can be taller than the field; only the part within the field is reported.
    const QRect inside = drawn.intersected(rect());
    addTextLook(facts, QRect(mapToGlobal(inside.topLeft()), inside.size()), colour, qfont);
    return;
  }
  // Where the one line lies across the field: offset and width in points.
  // A line wider than the field is drawn cut with an ellipsis ("truncated").
  const int needed = int(std::ceil(fittingSize().width));
  const int room = int(std::lround(bounds().size.width));
  const int drawn = std::min(needed, room);
  // In a field 100 wide, text of 80 starts at 20 when right-aligned, at 10 when centred and at 0
  // when left-aligned. Text of 120 counts as 100 drawn, so its offset is 0 in all three cases and
  // the truncated fact follows.
  const int offset = alignment_ == TextAlignment::Right    ? room - drawn
                     : alignment_ == TextAlignment::Center ? (room - drawn) / 2
                                                           : 0;
  facts.emplace_back("text-span", std::to_string(offset) + "," + std::to_string(drawn));
  if (needed > room) facts.emplace_back("truncated", "yes");
  const int height = std::min(int(std::ceil(fittingSize().height)), int(std::lround(bounds().size.height)));
  addTextLook(facts, QRect(mapToGlobal(QPoint(offset, 0)), QSize(drawn, height)), colour, qfont);
}

void TextField::draw(GraphicsContext& context, const Rect&) {
  // Tests font_ itself, not font(), which would supply the default: a field whose font was removed
  // still has a size to report but draws nothing.
  if (text_.empty() || !font_) return;
  if (!wraps_) {
    QPainter& p = context.painter();
    const QString line = shownLine(text_, toQFont(*font_, p.device()->logicalDpiY()), bounds().width());
    context.drawText(line.toStdString(), bounds(), *font_, color_, alignment_);
    return;
  }
  QPainter& p = context.painter();
  // Font and pen are set directly on the shared painter, so its state is put back afterwards for
  // whatever draws next.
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
  // Without a font the title takes no room, matching draw(), which then leaves it out.
  Size text = title_.empty() || !font_ ? Size{0, 0} : textMeasurer().lineSize(title_, *font_);
  Size content = text;
  if (image_) {
    content.width += image_->width() + (text.width > 0 ? kImageSpacing : 0);
    content.height = std::max(content.height, image_->height());
  }
  if (style_ == Style::Link) return content;
  // A 16 by 16 image beside a title of 40 by 16 gives content of 60 by 16, and a push button of 84
  // by 22. From a content height above 16 on, the 6 extra units decide the height instead of the
  // minimum.
  return {content.width + 2 * kPushHorizontalPadding, std::max(kPushMinimumHeight, content.height + 6)};
}

void Button::performClick() {
  // Calling an empty std::function throws, so a button without an action has to be caught here.
  if (enabled_ && action) action(*this);
}

void Button::mouseDown(const MouseEvent&) {
  if (!enabled_) return;
  pressed_ = true;
  setNeedsDisplay();
}

void Button::mouseUp(const MouseEvent& event) {
  // A release outside ends the press without a click. The press is cleared before the action runs,
  // so the action sees a released button, and nothing here touches the button after the action
  // returns.
  bool click = pressed_ && bounds().contains(event.location);
  pressed_ = false;
  setNeedsDisplay();
  if (click) performClick();
}

void Button::describe(Facts& facts) const {
  facts.emplace_back("title", title_);
  if (title_.empty() || !font_) return;
  // The title as draw() places it, in the colour it has now.
  Size textSize = textMeasurer().lineSize(title_, *font_);
  double imageWidth = image_ ? image_->width() + kImageSpacing : 0;
  // In a button 100 wide, a 16 wide image with its gap takes 20 and a title of 40 leaves 40 over;
  // half of that plus the 20 puts the title at 40.
  double x = (bounds().width() - imageWidth - textSize.width) / 2 + imageWidth;
  QRect local(int(std::floor(x)), int(std::floor((bounds().height() - textSize.height) / 2)),
              int(std::ceil(textSize.width)), int(std::ceil(textSize.height)));
  addTextLook(facts, QRect(mapToGlobal(local.topLeft()), local.size()),
              toQColor(resolveColor(titleColor(), effectiveAppearance())), toQFont(*font_, logicalDpiY()));
}

Color Button::titleColor() const {
  // Disabled comes before pressed and style, so a button disabled in the middle of a press already
  // shows the disabled colour.
  if (!enabled_) return Color::system("disabledControlTextColor");
  if (style_ == Style::Push) return pressed_ ? Color::system("whiteColor") : Color::system("controlTextColor");
  return pressed_ ? Color::system("linkColor").withAlpha(0.6) : Color::system("linkColor");
}

void ImageView::describe(Facts& facts) const {
  if (image_) facts.emplace_back("image", image_->name());
}

void Button::draw(GraphicsContext& context, const Rect&) {
  const Color text = titleColor();
  if (style_ == Style::Push) {
    // The half-unit inset keeps the outer half of a one-unit outline inside the bounds.
    Rect r = bounds().insetBy(0.5, 0.5);
    Path bezel = Path::roundedRect(r, 6, 6);
    context.fill(bezel, Color::system(pressed_ && enabled_ ? "selectedContentBackgroundColor" : "controlColor"));
    context.stroke(bezel, Color::system("separatorColor"));
  }
  // Image and title side by side, centred as one.
  Size textSize = title_.empty() || !font_ ? Size{0, 0} : textMeasurer().lineSize(title_, *font_);
  // The gap counts only beside a visible title, so an image alone sits exactly in the middle.
  double imageWidth = image_ ? image_->width() + (textSize.width > 0 ? kImageSpacing : 0) : 0;
  double x = (bounds().width() - imageWidth - textSize.width) / 2;
  if (image_) {
    Rect at = Rect::make(x, (bounds().height() - image_->height()) / 2, image_->width(), image_->height());
    context.drawImage(*image_, at, image_->isTemplate() ? std::optional<Color>(text) : std::nullopt);
  }
  // The width is also 0 when the button has no font, so this return is what makes dereferencing
  // font_ below valid.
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
  // An image without width or height keeps scale 1, which avoids dividing by zero. Otherwise the
  // smallest ratio wins, capped at 1: a 64 by 32 image in a 32 by 32 view is halved to 32 by 16
  // and placed at (0, 8).
  if (size.width > 0 && size.height > 0) {
    scale = std::min({1.0, b.width() / size.width, b.height() / size.height});
  }
  double w = size.width * scale, h = size.height * scale;
  return Rect::make((b.width() - w) / 2, (b.height() - h) / 2, w, h);
}

void ImageView::draw(GraphicsContext& context, const Rect&) {
  if (!image_) return;
  std::optional<Color> fill;
  // Only template images get a fill; others are passed on without one, even when a tint is set.
  if (image_->isTemplate()) fill = tint_ ? *tint_ : Color::system("labelColor");
  context.drawImage(*image_, imageRect(), fill);
}

}  // namespace platform
