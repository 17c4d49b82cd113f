/*
 * Paints a progress bar as two strokes on one horizontal line. The setters store the raw value and
 * request a redraw; draw() then asks lineColor() for the shared colour and drawnProgress() for the
 * clamped length.
 */
#include "Vistel/Controls/UIProgressView.h"

#include <cmath>

#include "Vistel/Look/SharedValues.h"
#include "platform/ui/GraphicsContext.h"

namespace Vistel {

UIProgressView::UIProgressView(double lineWidth, double progress, const platform::Rect& frame)
    : platform::View(frame), lineWidth_(lineWidth), progress_(progress) {}

void UIProgressView::setLineWidth(double width) {
  lineWidth_ = width;
  setNeedsDisplay();
}

void UIProgressView::setProgress(double progress) {
  progress_ = progress;
  setNeedsDisplay();
}

double UIProgressView::drawnProgress() const {
  if (progress_ >= 0 && progress_ <= 1) return progress_;
  // Past the end the task is done: a full bar rather than the empty one the
  // range test alone would give.
  return progress_ > 1 ? 1.0 : 0.0;
}

platform::Color UIProgressView::lineColor() const {
  // This tests the raw progress, not the clamped one; the result is the same, as clamping never
  // crosses 0.2.
  return systemColor(progress_ > 0.2 ? "systemGreenColor" : "systemRedColor");
}

void UIProgressView::draw(platform::GraphicsContext& context, const platform::Rect&) {
  const double w = bounds().width(), y = bounds().height() / 2;
  platform::StrokeStyle style;
  style.lineWidth = lineWidth_;
  style.cap = platform::StrokeStyle::Cap::Round;
  const platform::Color c = lineColor();
  platform::Path track;
  track.moveTo({lineWidth_, y});
  track.lineTo({w - lineWidth_, y});
  context.stroke(track, c.withAlpha(0.1), style);
  platform::Path bar;
  bar.moveTo({lineWidth_, y});
  // With w = 100, lineWidth 4 and progress 0.5 the bar runs from 4 to 48 on a track from 4 to 96;
  // at 1 both end at 96.
  bar.lineTo({(w - lineWidth_) * drawnProgress(), y});
  context.stroke(bar, c, style);
}

}  // namespace Vistel
