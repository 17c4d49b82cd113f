#pragma once
// A thin line progress indicator that takes the whole view: a faint track
// and a bar over it through the vertical middle, both green while the
// progress is above 0.2 and red at or below it (exactly 0.2 is red). Both
// lines are `lineWidth` wide with round caps and start `lineWidth` from the
// left edge; the track ends at w - lineWidth, the bar at (w - lineWidth) x p.
//
// p is the progress within 0...1; above 1 it is 1 (a finished task shows a
// full bar), below 0 or NaN it is 0. At small p the bar runs from its start
// back towards the left edge, so even 0 shows a short bar in red.
//
// Drawn in draw(); every change redraws. Main thread only.

#include "platform/core/Color.h"
#include "platform/ui/View.h"

namespace Vistel {

class UIProgressView : public platform::View {
 public:
  UIProgressView(double lineWidth, double progress, const platform::Rect& frame = {});

  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);
  double progress() const { return progress_; }
  void setProgress(double progress);

  // The fraction drawn, and the colour of both lines (the track at 0.1 opacity).
  double drawnProgress() const;
  platform::Color lineColor() const;

  void draw(platform::GraphicsContext& context, const platform::Rect& dirty) override;

 private:
  double lineWidth_;
  double progress_;
};

}  // namespace Vistel
