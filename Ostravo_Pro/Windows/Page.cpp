#include "Ostravo_Pro/Windows/Page.h"

#include "Ostravo_Pro/Core/Controller.h"
#include "platform/ui/Controls.h"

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

void UnavailablePage::loadView() {
  auto* root = new platform::FlippedView(platform::Rect::make(0, 0, 480, 320));
  setView(root);
  auto* label = new platform::TextField(platform::Rect::make(0, 0, 400, 20), text_);
  label->setTextColor(platform::Color::system("secondaryLabelColor"));
  label->setAlignment(platform::TextAlignment::Center);
  platform::addConstrainedSubview(*root, label, {.leading = 20, .trailing = -20, .centerY = 0, .height = 20});
}

}  // namespace Ostravo
