#pragma once
// Bars filled with a vertical colour gradient: every bar is a gradient layer
// as large as the whole host, masked by a shape with the bar's outline, so
// all bars of a plotter show one gradient, each the part behind it (two bars
// show the same colour at the same height). GradientBarPlotter draws the
// rectangles of BarPlotter; CapsulePlotter draws narrower bars (60 percent
// of the slot) with fully rounded ends. Layout, draw cycle and grow
// animation are BarPlotterBase's; the animation moves the masks.
//
// A capsule's flat bar is a rounded rectangle one point high (its radii
// limited to half a point), with the same elements as the full capsule, so
// the grow animation blends point by point from the first frame.

#include <memory>
#include <vector>

#include "Vistel/Graphs/BarPlotter.h"

namespace Vistel {

class GradientBarsBase : public BarPlotterBase {
 public:
  // The outlines of the last draw, one entry per value (each masks the
  // gradient of the same index), and the gradients.
  std::vector<std::shared_ptr<platform::ShapeLayer>> maskingLayers() const { return shapeLayers(); }
  std::vector<std::shared_ptr<platform::GradientLayer>> gradientLayers() const;
  // The next draw shows full bars, without animation.
  void skipAnimation() { setAlreadyAnimated(true); }

  double fillAlpha = 0.75;              // for the caller
  std::vector<platform::Color> colors;  // first at the top

 protected:
  explicit GradientBarsBase(std::vector<platform::Color> colors) : colors(std::move(colors)) {}
  // Whether a value of exactly 0 gets a bar.
  virtual bool drawsZero() const = 0;
  std::optional<Bar> makeBar(const platform::LayerRef& layer, std::size_t index, std::optional<double> maxValue,
                             double bottomOffset) const override;
};

class GradientBarPlotter : public GradientBarsBase {
 public:
  explicit GradientBarPlotter(std::vector<platform::Color> colors);

  double lineWidth;  // for the caller; two device pixels at first

  // The rectangle of BarPlotter (a fifth of the slot between bars).
  platform::Path barPath(const platform::LayerRef& layer, std::size_t index, std::optional<double> maxValue,
                         double bottomOffset) const override;

 protected:
  bool drawsZero() const override { return false; }
};

class CapsulePlotter : public GradientBarsBase {
 public:
  explicit CapsulePlotter(std::vector<platform::Color> colors);

  // Two fifths of the slot between bars; both corner radii half the bar's
  // width. A value of 0 or below gives a one-point rounded sliver.
  platform::Path barPath(const platform::LayerRef& layer, std::size_t index, std::optional<double> maxValue,
                         double bottomOffset) const override;

 protected:
  bool drawsZero() const override { return true; }
};

}  // namespace Vistel
