#pragma once
// Two pointer-aware views drawn in draw():
// - TileView: a rounded tile filled with the tile colour of the appearance,
//   a little darker (light) or lighter (dark) while the pointer is over it,
//   with a 3-point ring in the link colour while selected. It reports
//   clicks, entry and exit to a weakly held TileViewDelegate. A click never
//   selects the tile: the owner decides what it means.
// - HoverView: transparent, with a rounded highlight (corner radius 4) in
//   hoverColor while the pointer is over it; its subviews draw above it.
//   It keeps a delegate for its owner and reports nothing to it.
// Both start following the pointer at the awake step of a scene
// (awakeFromLayout: one tracking area over the visible rectangle); a view
// made in code follows it only once its owner calls awakeViewTree or adds
// such an area. Main thread only.

#include <memory>

#include "platform/core/Color.h"
#include "platform/ui/View.h"

namespace Vistel {

class TileView;

// Every report has an empty default: a conformer implements what it needs.
class TileViewDelegate {
 public:
  virtual ~TileViewDelegate() = default;
  virtual void didClick(platform::View& view) { (void)view; }
  virtual void didEnter(platform::View& view) { (void)view; }
  virtual void didExit(platform::View& view) { (void)view; }
};

// The options of the tracking area both views add at their awake step.
inline constexpr unsigned kHoverTrackingOptions =
    platform::TrackMouseEnteredAndExited | platform::TrackActiveAlways | platform::TrackInVisibleRect;

// What the tile and the hover view share: the hover flag, switched by the
// pointer while hovering is enabled, the corner radius, the delegate, and
// the tracking area added at the awake step.
class HoverTrackingView : public platform::View {
 public:
  explicit HoverTrackingView(const platform::Rect& frame = {}) : platform::View(frame) {}

  bool mouseOver() const { return mouseOver_; }
  // A change redraws.
  double radius() const { return radius_; }
  void setRadius(double radius);
  // Whether entry and exit change the look (and, for a tile, reach the delegate).
  bool enableHover() const { return enableHover_; }
  void setEnableHover(bool on) { enableHover_ = on; }
  std::shared_ptr<TileViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TileViewDelegate>& delegate) { delegate_ = delegate; }

  // Clears the hover look (when hovering is on) without telling the delegate.
  void resetHover();

  void awakeFromLayout() override;
  void viewDidChangeEffectiveAppearance() override;
  void mouseEntered(const platform::MouseEvent& event) override;
  void mouseExited(const platform::MouseEvent& event) override;

 protected:
  // After the hover flag changed by the pointer.
  virtual void pointerDidCross(bool entered) { (void)entered; }

 private:
  bool mouseOver_ = false;
  double radius_ = 8;
  bool enableHover_ = true;
  std::weak_ptr<TileViewDelegate> delegate_;
};

class TileView : public HoverTrackingView {
 public:
  explicit TileView(const platform::Rect& frame = {});

  bool isSelected() const { return isSelected_; }
  void setSelected(bool selected);
  // A press is not handed on to the base view (it still reaches the
  // delegate when the tile is selectable).
  bool disableInteraction() const { return disableInteraction_; }
  void setDisableInteraction(bool on) { disableInteraction_ = on; }
  // Whether a click reaches the delegate.
  bool isSelectable() const { return isSelectable_; }
  void setSelectable(bool on) { isSelectable_ = on; }

  void mouseDown(const platform::MouseEvent& event) override;
  void draw(platform::GraphicsContext& context, const platform::Rect& dirty) override;

 protected:
  void pointerDidCross(bool entered) override;

 private:
  bool isSelected_ = false;
  bool disableInteraction_ = false;
  bool isSelectable_ = true;
};

// The radius is stored for window layouts; the highlight keeps kHighlightRadius.
class HoverView : public HoverTrackingView {
 public:
  static constexpr double kHighlightRadius = 4;

  explicit HoverView(const platform::Rect& frame = {});

  // Stored without a redraw: it shows from the next drawing on.
  const platform::Color& hoverColor() const { return hoverColor_; }
  void setHoverColor(platform::Color color) { hoverColor_ = std::move(color); }

  void draw(platform::GraphicsContext& context, const platform::Rect& dirty) override;

 private:
  platform::Color hoverColor_ = platform::Color::system("highlightColor");
};

}  // namespace Vistel
