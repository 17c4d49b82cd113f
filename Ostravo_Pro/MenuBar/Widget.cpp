#include "Ostravo_Pro/MenuBar/Widget.h"

namespace Ostravo {

IMenuBarWidget::IMenuBarWidget(const platform::Rect& frame) : View(frame) {}

void IMenuBarWidget::setController(const std::shared_ptr<IController>& controller) {
  controller_ = controller;
  controllerChanged();
}

void IMenuBarWidget::saveLayoutThroughDelegate() {
  if (delegate_) delegate_->saveLayout();
}

}  // namespace Ostravo
