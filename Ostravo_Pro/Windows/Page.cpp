#include "Ostravo_Pro/Windows/Page.h"

#include "Ostravo_Pro/Core/Controller.h"

namespace Ostravo {

ObservingPage::~ObservingPage() { stopObserving(); }

void ObservingPage::setController(std::shared_ptr<IController> controller) { controller_ = std::move(controller); }

void ObservingPage::startObserving() {
  if (observing_ || !controller_) return;
  observed_ = controller_;
  observed_->addObserver(this);
  observing_ = true;
}

void ObservingPage::stopObserving() {
  if (!observing_) return;
  observed_->removeObserver(this);
  observed_.reset();
  observing_ = false;
}

bool ObservingPage::canDraw() {
  if (!isViewLoaded()) return false;
  QWidget* top = view()->window();
  // A view without a window of its own is its own top: draw it.
  if (top == view() && !view()->parentWidget()) return true;
  return top->isVisible();
}

}  // namespace Ostravo
