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

class TileView : public platform::View {
 public:
  explicit TileView(const platform::Rect& frame = {});

  bool mouseOver() const { return mouseOver_; }
  // Corner radius of the fill and the ring; a change redraws.
  double radius() const { return radius_; }
  void setRadius(double radius);
  bool isSelected() const { return isSelected_; }
  void setSelected(bool selected);
  // A press is not handed on to the base view (it still reaches the
  // delegate when the tile is selectable).
  bool disableInteraction() const { return disableInteraction_; }
  void setDisableInteraction(bool on) { disableInteraction_ = on; }
  // Whether entry and exit change the look and reach the delegate.
  bool enableHover() const { return enableHover_; }
  void setEnableHover(bool on) { enableHover_ = on; }
  // Whether a click reaches the delegate.
  bool isSelectable() const { return isSelectable_; }
  void setSelectable(bool on) { isSelectable_ = on; }
  std::shared_ptr<TileViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TileViewDelegate>& delegate) { delegate_ = delegate; }

  // Clears the hover look (when hovering is on) without telling the delegate.
  void resetHover();

  void awakeFromLayout() override;
  void viewDidChangeEffectiveAppearance() override;
  void mouseEntered(const platform::MouseEvent& event) override;
  void mouseExited(const platform::MouseEvent& event) override;
  void mouseDown(const platform::MouseEvent& event) override;
  void draw(platform::GraphicsContext& context, const platform::Rect& dirty) override;

 private:
  bool mouseOver_ = false;
  double radius_ = 8;
  bool isSelected_ = false;
  bool disableInteraction_ = false;
  bool enableHover_ = true;
  bool isSelectable_ = true;
  std::weak_ptr<TileViewDelegate> delegate_;
};

class HoverView : public platform::View {
 public:
  // The highlight's corner radius, whatever radius() says.
  static constexpr double kHighlightRadius = 4;

  explicit HoverView(const platform::Rect& frame = {});

  bool mouseOver() const { return mouseOver_; }
  // Stored for window layouts; a change redraws, the highlight does not use it.
  double radius() const { return radius_; }
  void setRadius(double radius);
  bool enableHover() const { return enableHover_; }
  void setEnableHover(bool on) { enableHover_ = on; }
  std::shared_ptr<TileViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TileViewDelegate>& delegate) { delegate_ = delegate; }
  // Stored without a redraw: it shows from the next drawing on.
  const platform::Color& hoverColor() const { return hoverColor_; }
  void setHoverColor(platform::Color color) { hoverColor_ = std::move(color); }

  void resetHover();

  void awakeFromLayout() override;
  void viewDidChangeEffectiveAppearance() override;
  void mouseEntered(const platform::MouseEvent& event) override;
  void mouseExited(const platform::MouseEvent& event) override;
  void draw(platform::GraphicsContext& context, const platform::Rect& dirty) override;

 private:
  bool mouseOver_ = false;
  double radius_ = 8;
  bool enableHover_ = true;
  std::weak_ptr<TileViewDelegate> delegate_;
  platform::Color hoverColor_ = platform::Color::system("highlightColor");
};

}  // namespace Vistel
