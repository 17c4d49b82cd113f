#pragma once
// Small views that give windows and panels the library's look without code
// of their own. Layer-styled ones set their backing layer's properties
// (CardView, ClipView, ColorView, RoundView, ShadowView); drawn ones paint
// in draw() (WindowContentView, HorizontalLine, VerticalLine). Colours are
// named system colours resolved in the view's appearance when drawn.
// Main thread only.

#include <QSplitter>
#include <optional>

#include "platform/core/Color.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace Vistel {

// A window with a transparent title bar, always resizable, without a zoom
// button.
class Window : public platform::Window {
 public:
  explicit Window(const platform::Rect& contentRect = platform::Rect::make(0, 0, 480, 320),
                  unsigned styleMask = Titled | Closable | Miniaturizable);
};

// White in a light appearance, clear in a dark one.
class WindowContentView : public platform::View {
 public:
  using platform::View::View;
  void draw(platform::GraphicsContext& context, const platform::Rect& dirty) override;
  void viewDidChangeEffectiveAppearance() override { setNeedsDisplay(); }
};

// A card: the card colour of the appearance, corner radius 8; restyled on
// every layout.
class CardView : public platform::View {
 public:
  explicit CardView(const platform::Rect& frame = {});
  virtual void updateLook();
  void layout() override;
};

// Clips its content to its bounds with the two bottom corners rounded. A
// radius larger than half the width or height is taken as that half (a
// negative or non-finite one as 0), so the mask never turns inside out.
class ClipView : public platform::View {
 public:
  explicit ClipView(const platform::Rect& frame = {});
  double radius() const { return radius_; }
  void setRadius(double radius);
  // The radius the mask uses for the current bounds.
  double effectiveRadius() const;
  virtual void updateMask();
  void layout() override;

 private:
  double radius_ = 8;
};

// A capsule (a circle when square) of one colour; restyled on every layout.
class ColorView : public platform::View {
 public:
  explicit ColorView(const platform::Rect& frame = {});
  const platform::Color& color() const { return color_; }
  void setColor(platform::Color color);
  virtual void updateLook();
  void layout() override;

 private:
  platform::Color color_ = platform::Color::system("separatorColor");
};

// A rounded view with a fill and a border (no border without a border colour).
class RoundView : public platform::View {
 public:
  explicit RoundView(const platform::Rect& frame = {});
  const platform::Color& color() const { return color_; }
  void setColor(platform::Color color);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);
  double radius() const { return radius_; }
  void setRadius(double radius);
  const std::optional<platform::Color>& borderColor() const { return borderColor_; }
  void setBorderColor(std::optional<platform::Color> color);
  virtual void updateLook();
  void viewDidChangeEffectiveAppearance() override { updateLook(); }

 private:
  platform::Color color_ = platform::Color::system("secondaryLabelColor");
  double lineWidth_ = 0.5;
  double radius_ = 8;
  std::optional<platform::Color> borderColor_;
};

// A rounded view (white, or 28, 27, 29 when dark) with a soft even shadow;
// it styles itself when it joins a superview, on property and appearance
// changes.
class ShadowView : public platform::View {
 public:
  using platform::View::View;
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double radius);
  virtual void updateShadow();
  void viewWillMoveToSuperview(platform::View* newSuperview) override;
  void viewDidChangeEffectiveAppearance() override { updateShadow(); }

 private:
  double cornerRadius_ = 8;
  double shadowRadius_ = 20;
};

// A hairline across the middle: its top edge (HorizontalLine) or right edge
// (VerticalLine) runs through the centre of the view.
class HorizontalLine : public platform::View {
 public:
  explicit HorizontalLine(const platform::Rect& frame = {});
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);
  const platform::Color& color() const { return color_; }
  void setColor(platform::Color color);
  void draw(platform::GraphicsContext& context, const platform::Rect& dirty) override;
  void viewDidChangeEffectiveAppearance() override { setNeedsDisplay(); }

 protected:
  double lineWidth_;
  platform::Color color_ = platform::Color::system("tertiaryLabelColor");
};

class VerticalLine : public HorizontalLine {
 public:
  using HorizontalLine::HorizontalLine;
  void draw(platform::GraphicsContext& context, const platform::Rect& dirty) override;
};

// A split view whose panes meet edge to edge: no divider is drawn or kept.
class NoDividerSplitView : public QSplitter {
 public:
  explicit NoDividerSplitView(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);
};

// A view that takes no pointer events: presses and movement reach the views
// behind it; views inside it never receive them either.
class NonInteractiveView : public platform::View {
 public:
  explicit NonInteractiveView(const platform::Rect& frame = {});
};

}  // namespace Vistel
