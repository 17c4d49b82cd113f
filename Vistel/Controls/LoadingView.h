#pragma once
// LoadingView: an activity spinner. A faint ring (the colour at alpha 0.1)
// with one fifth of its outline lit in `color`, turning clockwise once every
// 0.6 s while active. The oval is inscribed in the bounds inset by 1.5
// points. Hidden while inactive: start() shows it and starts the turning,
// stop() removes the turning and hides it. Every layout redraws the ring and
// arc for the current bounds (the arc keeps turning about the centre after a
// resize) and leaves an active spinner shown. A setter of `color` recolours
// the arc at once (the ring at the next layout); `width` shows at the next
// layout.
//
// StackedSegmentView: a rounded bar of coloured segments side by side from
// the left, each as wide as its value times the width, over a background
// in `backgroundColor`. Every layout replaces all drawn layers (`layers`:
// background first). Values are not normalised: a smaller sum shows the
// background on the right, a larger one is clipped at the right edge. A
// segment whose value is NaN counts as 0 (it neither draws nor moves the
// later segments).
//
// Main thread only.

#include <memory>
#include <vector>

#include "platform/core/Color.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace Vistel {

class LoadingView : public platform::View {
 public:
  explicit LoadingView(const platform::Rect& frame = {});

  bool isActive() const { return isActive_; }
  double width() const { return width_; }
  void setWidth(double width) { width_ = width; }
  const platform::Color& color() const { return color_; }
  void setColor(const platform::Color& color);

  const std::shared_ptr<platform::ShapeLayer>& progressLayer() const { return progressLayer_; }
  const std::shared_ptr<platform::ShapeLayer>& trackLayer() const { return trackLayer_; }

  virtual void start();
  virtual void stop();
  virtual void setupLayers();
  void layout() override;

 private:
  std::shared_ptr<platform::ShapeLayer> progressLayer_;
  std::shared_ptr<platform::ShapeLayer> trackLayer_;
  bool isActive_ = false;
  double width_ = 3;
  platform::Color color_;
};

struct StackedSegment {
  double value = 0;
  platform::Color color;
};

class StackedSegmentView : public platform::View {
 public:
  explicit StackedSegmentView(const platform::Rect& frame = {});

  const std::vector<platform::LayerRef>& layers() const { return layers_; }
  const platform::Color& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const platform::Color& color);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  const std::vector<StackedSegment>& segments() const { return segments_; }
  void setSegments(std::vector<StackedSegment> segments);

  virtual void rebuildLayers();
  virtual void drawBackground();
  virtual void drawSegments();
  void layout() override;
  void viewDidChangeEffectiveAppearance() override;

 private:
  std::vector<platform::LayerRef> layers_;
  platform::Color backgroundColor_;
  double cornerRadius_ = 8;
  std::vector<StackedSegment> segments_;
};

}  // namespace Vistel
