#pragma once
// Ring-shaped displays of a fraction between 0 and 1, drawn in shape layers.
// The centre C of every ring is the centre of the bounds; every radius comes
// from the bounds width alone. Angles are degrees counterclockwise from the
// positive x axis of the view's y-up layer space.
//
// - Gauge: a 270-degree arc open at the bottom (radius w/2 - 2 lineWidth - 2),
//   track in `color` at alpha 0.1 (none without a colour), value arc in
//   `color` (accent teal without one) from 225 degrees clockwise over the
//   top. The value is kept within 0...1; both layers are replaced on every
//   layout. Becomes layer-backed in awakeFromLayout.
// - GaugeView: a full ring (radius w/2 - lineWidth/2 - 1) in the quaternary
//   label colour with the value arc in the accent colour starting at the
//   top and running clockwise, its strokeEnd carrying the value (never
//   below 0). Two long-lived layers, re-attached on each layout and change.
// - GradientCircularGauge: a full ring (radius as Gauge) in `backColor`
//   under a horizontal gradient masked by a ring whose strokeEnd is animated
//   (ease in-out, `duration` seconds) from the previous value to the new one.
//   Layer-backed and populated in awakeFromLayout.
//
// Whatever the stored value, the drawn fraction is within 0...1 and NaN
// draws as 0 (the arcs never show full for NaN or mirrored for a negative
// value); a bounds too narrow for a positive radius draws no arc at all.
// Setting a drawing property lays the view out at once; setting the value
// to the stored one does nothing. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Color.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"
#include "platform/ui/View.h"

namespace Vistel {

// An arc around the centre, or no path when the radius is not positive.
platform::Path gaugeArc(platform::Point centre, double radius, double startDegrees, double endDegrees, bool clockwise);
// The value arc of a 270-degree gauge: from 225 degrees clockwise over the
// top through the sweep (in degrees; 270 ends at 315 degrees). NaN and
// negative sweeps draw as 0.
platform::Path gaugeSweep(platform::Point centre, double radius, double sweepDegrees);

class Gauge : public platform::View {
 public:
  explicit Gauge(const platform::Rect& frame = {});

  double value() const { return mValue_; }
  void setValue(double value);
  const std::optional<platform::Color>& color() const { return color_; }
  void setColor(std::optional<platform::Color> color);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);

  const std::shared_ptr<platform::ShapeLayer>& backgroundLayer() const { return backgroundLayer_; }
  const std::shared_ptr<platform::ShapeLayer>& progressLayer() const { return progressLayer_; }
  double radius() const;

  void awakeFromLayout() override;
  void layout() override;
  virtual void drawBackground();
  virtual void drawProgress();

 private:
  std::shared_ptr<platform::ShapeLayer> newArcLayer(const std::optional<platform::Color>& stroke) const;

  std::shared_ptr<platform::ShapeLayer> backgroundLayer_;
  std::shared_ptr<platform::ShapeLayer> progressLayer_;
  double mValue_ = 0;
  std::optional<platform::Color> color_;
  double lineWidth_ = 5;
};

class GaugeView : public platform::View {
 public:
  explicit GaugeView(const platform::Rect& frame = {});

  double value() const { return mValue_; }
  void setValue(double value);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);
  bool useRoundCap() const { return useRoundCap_; }
  void setUseRoundCap(bool round);

  const std::shared_ptr<platform::ShapeLayer>& backgroundLayer() const { return backgroundLayer_; }
  const std::shared_ptr<platform::ShapeLayer>& progressLayer() const { return progressLayer_; }
  double radius() const;

  void layout() override;
  virtual void setupLayers();
  virtual void drawBackground();
  virtual void drawProgress();

 private:
  std::shared_ptr<platform::ShapeLayer> backgroundLayer_;
  std::shared_ptr<platform::ShapeLayer> progressLayer_;
  double mValue_ = 0;
  double lineWidth_ = 8;
  bool useRoundCap_ = true;
};

class GradientCircularGauge : public platform::View {
 public:
  explicit GradientCircularGauge(const platform::Rect& frame = {});

  double value() const { return mValue_; }
  double oldValue() const { return mOldValue_; }
  // Animates the ring from the previous value to this one.
  void setValue(double value);
  const platform::Color& backColor() const { return backColor_; }
  void setBackColor(const platform::Color& color);
  double duration() const { return duration_; }
  void setDuration(double seconds) { duration_ = seconds; }
  const std::vector<platform::Color>& colors() const { return colors_; }
  void setColors(std::vector<platform::Color> colors);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);
  bool useRoundCap() const { return useRoundCap_; }
  void setUseRoundCap(bool round);

  const std::shared_ptr<platform::ShapeLayer>& maskingLayer() const { return maskingLayer_; }
  const std::shared_ptr<platform::ShapeLayer>& backgroundLayer() const { return backgroundLayer_; }
  const std::shared_ptr<platform::GradientLayer>& gradientLayer() const { return gradientLayer_; }
  double radius() const;

  void awakeFromLayout() override;
  void layout() override;
  virtual void drawBackground();
  virtual void drawProgress();
  virtual void animateProgress();

 private:
  std::shared_ptr<platform::ShapeLayer> maskingLayer_;
  std::shared_ptr<platform::ShapeLayer> backgroundLayer_;
  std::shared_ptr<platform::GradientLayer> gradientLayer_;
  double mOldValue_ = 0;
  double mValue_ = 0;
  platform::Color backColor_;
  double duration_ = 0.5;
  std::vector<platform::Color> colors_;
  double lineWidth_ = 5;
  bool useRoundCap_ = true;
};

// Two values as two concentric 270-degree rings open at the bottom, each a
// track (its colour at alpha 0.1) under a value arc (gaugeSweep). Ring A
// ("inner": value1, colorInner) has the radius w/2 - 2 lineWidth - 2, ring B
// ("outer": value2, colorOuter) lies inside it at w/2 - 4 lineWidth - 2.
// All four layers are rebuilt on each layout, which every setter runs at
// once. Values above 1 are not limited (the sweep runs past the track's
// end); NaN and negative values draw as 0. Layer-backed from
// awakeFromLayout. Main thread only.
class DoubleGauge : public platform::View {
 public:
  explicit DoubleGauge(const platform::Rect& frame = {});

  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);
  double value1() const { return value1_; }
  void setValue1(double value);
  double value2() const { return value2_; }
  void setValue2(double value);
  const platform::Color& colorInner() const { return colorInner_; }
  void setColorInner(const platform::Color& color);
  const platform::Color& colorOuter() const { return colorOuter_; }
  void setColorOuter(const platform::Color& color);

  const std::shared_ptr<platform::ShapeLayer>& backgroundLayerInner() const { return backgroundLayerInner_; }
  const std::shared_ptr<platform::ShapeLayer>& backgroundLayerOuter() const { return backgroundLayerOuter_; }
  const std::shared_ptr<platform::ShapeLayer>& progressLayerInner() const { return progressLayerInner_; }
  const std::shared_ptr<platform::ShapeLayer>& progressLayerOuter() const { return progressLayerOuter_; }
  double radiusInner() const { return bounds().width() / 2 - 2 * lineWidth_ - 2; }
  double radiusOuter() const { return bounds().width() / 2 - 4 * lineWidth_ - 2; }

  void awakeFromLayout() override;
  void layout() override;
  virtual void drawBackgroundInner();
  virtual void drawBackgroundOuter();
  virtual void drawProgressInner();
  virtual void drawProgressOuter();

 private:
  void drawArc(platform::ShapeLayer& layer, const platform::Color& stroke, const platform::Path& path);

  std::shared_ptr<platform::ShapeLayer> backgroundLayerInner_;
  std::shared_ptr<platform::ShapeLayer> backgroundLayerOuter_;
  std::shared_ptr<platform::ShapeLayer> progressLayerInner_;
  std::shared_ptr<platform::ShapeLayer> progressLayerOuter_;
  double lineWidth_ = 5;
  double value1_ = 0;
  double value2_ = 0;
  platform::Color colorInner_;
  platform::Color colorOuter_;
};

}  // namespace Vistel
