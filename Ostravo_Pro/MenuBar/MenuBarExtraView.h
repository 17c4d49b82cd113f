#pragma once
// The view inside the status item that carries the widget row: the widget
// views are its subviews, side by side. It lends them: they stay the widget
// list's, and leave the host (undeleted) when the host goes.
//
// A left mouse-down posts "ViewLeftClick" and lets the status item open its
// menu as usual; a right mouse-down is swallowed. (In the tray and in the
// bar window the row is shown as a picture, so these calls come only where
// a view receives the pointer itself.)

#include "platform/ui/View.h"

namespace Ostravo {

class MenuBarExtraView final : public platform::View {
 public:
  static constexpr const char* viewLeftClick = "ViewLeftClick";

  explicit MenuBarExtraView(const platform::Rect& frame = {});
  ~MenuBarExtraView() override;

  // The sum of the subviews' bounds widths; 0 without subviews.
  double totalWidth() const;
  // Redraws every widget among the subviews, left to right.
  void update();

  void mouseDown(const platform::MouseEvent& event) override;
  void rightMouseDown(const platform::MouseEvent& event) override;
};

}  // namespace Ostravo
