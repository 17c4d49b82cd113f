/*
 * Keeps the widget's store and tells the subclass about each new one; save requests need a
 * delegate.
 */
#include "Ostravo_Pro/MenuBar/Widget.h"

namespace Ostravo {

IMenuBarWidget::IMenuBarWidget(const platform::Rect& frame) : View(frame) {}

void IMenuBarWidget::setStore(const StoreRef& store) {
  store_ = store;
  storeChanged();
}

void IMenuBarWidget::saveLayoutThroughDelegate() {
  if (delegate_) delegate_->saveLayout();
}

}  // namespace Ostravo
