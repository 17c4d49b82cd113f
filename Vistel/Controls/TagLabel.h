#pragma once
// A small tag-like label: its text (drawn by the text field itself) in one
// colour on a background of that colour at 22 % opacity, corners rounded by
// 4 points; it can size itself to its text through two constraints
// identified "width" and "height", and show a progress fill (the colour at
// 25 % opacity over a fraction of its width).
//
// The look exists only after the first update(), which setting color,
// offset, progress, heightOffset or the text runs. Sizing (autoCalculateSize):
// width = 2 x offset + (text width + 1), height = (text height + 1) +
// heightOffset, each truncated toward zero; the text is measured with the
// font without a width limit (0 x 0 without a font). A constraint of the
// label's own with the identifier is reused (its constant changes), else one
// is added. A width or height that is not finite or beyond
// kLargestAutomaticSize becomes 0: the label draws nothing rather than
// take an impossible size.
//
// Progress: below 0 fills nothing, above 1 the whole width; none, or a
// value that is not a number, shows no fill. The fill follows the label's
// width on every layout (a label that sizes itself gets its new width only
// when its superview lays out).

#include <optional>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Layer.h"

namespace Vistel {

class TagLabel : public platform::TextField {
 public:
  static constexpr const char* widthIdentifier = "width";
  static constexpr const char* heightIdentifier = "height";
  // The largest size a view can take on the desktop (Qt's widget limit).
  static constexpr double kLargestAutomaticSize = 16777215;

  explicit TagLabel(const platform::Rect& frame = {}, std::string text = {});

  const platform::Color& color() const { return color_; }
  void setColor(platform::Color color);
  double offset() const { return offset_; }
  void setOffset(double offset);
  const std::optional<double>& progress() const { return progress_; }
  void setProgress(std::optional<double> progress);
  // Stored only.
  bool autoCalculateSize() const { return autoCalculateSize_; }
  void setAutoCalculateSize(bool on) { autoCalculateSize_ = on; }
  double heightOffset() const { return heightOffset_; }
  void setHeightOffset(double offset);

  const std::shared_ptr<platform::ShapeLayer>& progressLayer() const { return progressLayer_; }

  void update();

  // platform::TextField: the base write, then update().
  void setStringValue(std::string text) override;
  void layout() override;

 private:
  void setSizeConstraint(const char* identifier, platform::LayoutAttribute attribute, double value);

  std::shared_ptr<platform::ShapeLayer> progressLayer_;
  platform::Color color_;
  double offset_ = 6.0;
  std::optional<double> progress_;
  bool autoCalculateSize_ = true;
  double heightOffset_ = 4.0;
};

}  // namespace Vistel
