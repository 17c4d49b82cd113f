#include "Ostravo_Pro/MenuBar/MenuBarExtraView.h"

#include "Baselith/Foundation/Notifications.h"
#include "Ostravo_Pro/MenuBar/Widget.h"

namespace Ostravo {

MenuBarExtraView::MenuBarExtraView(const platform::Rect& frame) : View(frame) {}

MenuBarExtraView::~MenuBarExtraView() {
  // The widgets belong to the widget list: take them off before the view
  // would delete its subviews.
  platform::removeSubviews(*this);
}

double MenuBarExtraView::totalWidth() const {
  double total = 0;
  for (const platform::View* view : subviews()) total += view->bounds().width();
  return total;
}

void MenuBarExtraView::update() {
  auto views = subviews();
  for (platform::View* view : views) {
    if (auto* widget = dynamic_cast<IMenuBarWidget*>(view)) widget->update();
  }
}

void MenuBarExtraView::mouseDown(const platform::MouseEvent& event) {
  Baselith::Notifications::post(viewLeftClick);
  View::mouseDown(event);
}

void MenuBarExtraView::rightMouseDown(const platform::MouseEvent&) {}

}  // namespace Ostravo
