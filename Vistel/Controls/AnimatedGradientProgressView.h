#pragma once
// A horizontal progress bar: a track in `backgroundColor` under a bar whose
// left-to-right gradient is revealed by a mask line; each new value
// animates the bar (ease in-out, `duration` seconds) from the previous
// value. In indeterminate mode a band of slanted stripes slides left across
// the track, endlessly (w - 10 points every 10 s), between track and bar.
//
// The value is kept within 0...1 (NaN: 0). A value above 0 leaves the
// indeterminate mode. Setting colors, isIndeterminate, backgroundColor or
// hasCorners lays the view out at once; every layout rebuilds the layers
// and replays the last change from the previous value to the current one.
// reset() empties the bar at once, leaving the mode alone.
//
// The stripes are 10 points wide, lean 10 points over the height and repeat
// every 20 points from 2 points left of the edge; only the stripes the view
// can show while the band slides are built (up to 2w - 10 from the left).
// They are painted from one picture of the band (the stripe layer's
// contents, made at layout in the separator colour of the view's
// appearance, and again when the appearance changes), which each frame only
// moves: a frame costs the same whatever the number of stripes.
// Main thread only.

#include <memory>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"
#include "platform/ui/View.h"

namespace Vistel {

// The stripes of the indeterminate band for a bar w x h.
platform::Path indeterminateStripes(double width, double height);
// Those stripes as a picture (vector, sharp at every scale) filled with the
// colour, from x = 0 to the last stripe's right end, as high as the bar; y
// runs upward as in the bar. None without stripes.
platform::ImageRef stripesPicture(double width, double height, const platform::Color& fill);

class AnimatedGradientProgressView : public platform::View {
 public:
  explicit AnimatedGradientProgressView(const platform::Rect& frame = {});

  double value() const { return mValue_; }
  void setValue(double value);
  double oldValue() const { return mOldValue_; }
  double duration() const { return duration_; }
  void setDuration(double seconds) { duration_ = seconds; }
  const std::vector<platform::Color>& colors() const { return colors_; }
  void setColors(std::vector<platform::Color> colors);
  bool isIndeterminate() const { return isIndeterminate_; }
  void setIndeterminate(bool indeterminate);
  const platform::Color& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const platform::Color& color);
  bool hasCorners() const { return hasCorners_; }
  void setHasCorners(bool corners);

  const std::shared_ptr<platform::ShapeLayer>& bgLayer() const { return bgLayer_; }
  const std::shared_ptr<platform::ShapeLayer>& progressLayer() const { return progressLayer_; }
  const std::shared_ptr<platform::GradientLayer>& gradientLayer() const { return gradientLayer_; }
  const std::shared_ptr<platform::ShapeLayer>& blockLayer() const { return blockLayer_; }

  virtual void reset();
  virtual void redraw();
  virtual void animateProgress();
  virtual void startIndeterminateAnimation();
  void layout() override;
  void viewDidChangeEffectiveAppearance() override;

 private:
  std::shared_ptr<platform::ShapeLayer> bgLayer_;
  std::shared_ptr<platform::ShapeLayer> progressLayer_;
  std::shared_ptr<platform::GradientLayer> gradientLayer_;
  std::shared_ptr<platform::ShapeLayer> blockLayer_;
  double mValue_ = 0;
  double mOldValue_ = 0;
  double duration_ = 0.66;
  std::vector<platform::Color> colors_;
  bool isIndeterminate_ = false;
  platform::Color backgroundColor_;
  bool hasCorners_ = true;
};

}  // namespace Vistel
