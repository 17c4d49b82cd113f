/*
 * Builds a bar as two layers of the host's size: a gradient that is shown and a shape that masks
 * it. The subclasses supply the outline through barPath and decide through drawsZero whether a
 * zero gets a bar. Both layers share the host's bounds, so the outline needs no conversion and the
 * colours depend on the place in the host, not on the bar's height.
 */
#include "Vistel/Graphs/GradientBarPlotters.h"

#include "Vistel/Look/Constants.h"
#include "Vistel/Look/DrawingHelpers.h"

namespace Vistel {

using platform::Path;
using platform::Rect;

std::vector<std::shared_ptr<platform::GradientLayer>> GradientBarsBase::gradientLayers() const {
  std::vector<std::shared_ptr<platform::GradientLayer>> out;
  out.reserve(bars().size());
  for (const auto& bar : bars()) {
    // Skipped bars stay as null entries to keep indices aligned with the values. The unchecked
    // cast relies on makeBar storing a gradient as the shown layer.
    out.push_back(bar ? std::static_pointer_cast<platform::GradientLayer>(bar->shown) : nullptr);
  }
  return out;
}

std::optional<BarPlotterBase::Bar> GradientBarsBase::makeBar(const platform::LayerRef& layer, std::size_t index,
                                                             std::optional<double> maxValue,
                                                             double bottomOffset) const {
  const std::optional<double>& value = drawnData()[index];
  // Only an exact 0 is skipped, so 0.001 still gets a bar, and an absent value goes on to barPath.
  if (!layer || (!drawsZero() && value && *value == 0)) return std::nullopt;
  const double scale = mainScaleFactor();
  auto mask = platform::ShapeLayer::make();
  mask->setFrame(layer->bounds());
  mask->setPath(cgPath(barPath(layer, index, maxValue, bottomOffset)));
  // A mask works by its alpha: the clear stroke adds no edge, the opaque fill reveals the
  // gradient.
  mask->setStrokeColor(platform::Color::system("clearColor"));
  mask->setFillColor(platform::Color::system("blackColor"));
  mask->setContentsScale(scale);
  auto gradient = platform::GradientLayer::make();
  gradient->setFrame(layer->bounds());
  gradient->setContentsScale(scale);
  gradient->setColors(colors);
  gradient->setStartPoint({0.5, 0.0});
  gradient->setEndPoint({0.5, 1.0});
  gradient->setMask(mask);
  return Bar{mask, gradient};
}

GradientBarPlotter::GradientBarPlotter(std::vector<platform::Color> colours)
    : GradientBarsBase(std::move(colours)), lineWidth(Constants::twoPixels()) {}

Path GradientBarPlotter::barPath(const platform::LayerRef& layer, std::size_t index, std::optional<double> maxValue,
                                 double bottomOffset) const {
  return Path::rect(barRect(layer, index, maxValue, bottomOffset, 0.2 * slotWidth(layer)));
}

CapsulePlotter::CapsulePlotter(std::vector<platform::Color> colours) : GradientBarsBase(std::move(colours)) {}

Path CapsulePlotter::barPath(const platform::LayerRef& layer, std::size_t index, std::optional<double> maxValue,
                             double bottomOffset) const {
  // A slot of 50 leaves a gap of 20 and a bar 30 wide, with corner radii of 15.
  const Rect r = barRect(layer, index, maxValue, bottomOffset, 0.4 * slotWidth(layer));
  return Path::roundedRect(r, r.width() / 2, r.width() / 2);
}

}  // namespace Vistel
