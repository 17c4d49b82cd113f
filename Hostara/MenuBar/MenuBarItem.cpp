/*
 * Wraps one platform status item and passes reads and writes on to it or its button, so title,
 * image, views and menu live there and not in this class. Every constructor goes through the
 * default one, which takes the item from the system bar and registers the visibility observer.
 * setImage() and setViews() replace the button's content, while addView() and addPinnedView() add
 * to what is there. The class itself keeps the observer number and the two size constraints.
 */
#include "Hostara/MenuBar/MenuBarItem.h"

#include "Baselith/Foundation/String.h"
#include "platform/ui/Appearance.h"

namespace Hostara {

using platform::View;

MenuBarItem::MenuBarItem() : item_(platform::StatusBar::system().statusItem(platform::StatusItem::variableLength)) {
  observe();
}

MenuBarItem::MenuBarItem(platform::ImageRef image) : MenuBarItem() { setImage(std::move(image)); }

// The delegated constructor has finished before this body runs, so item_ is set and button() can
// be used.
MenuBarItem::MenuBarItem(View* view) : MenuBarItem() { button()->addSubview(view); }

MenuBarItem::MenuBarItem(const std::vector<View*>& views) : MenuBarItem() {
  for (View* v : views) button()->addSubview(v);
}

MenuBarItem::~MenuBarItem() {
  // The observation ends first; the status item stays in the bar.
  item_->removeVisibilityObserver(observer_);
  observer_ = 0;
}

void MenuBarItem::observe() {
  // The callback holds a plain this and the status item can outlive this object, which is why the
  // destructor has to remove the observer. The delegate is locked for each call, so one that no
  // longer exists is skipped.
  observer_ = item_->addVisibilityObserver([this](bool visible) {
    if (auto d = delegate.lock()) d->visibilityDidChange(*this, visible);
  });
}

bool MenuBarItem::isVisible() const { return item_->isVisible(); }
void MenuBarItem::setVisible(bool visible) { item_->setVisible(visible); }
double MenuBarItem::length() const { return item_->length(); }
void MenuBarItem::setLength(double length) { item_->setLength(length); }

std::optional<std::vector<View*>> MenuBarItem::views() const { return button()->subviews(); }

void MenuBarItem::setViews(const std::optional<std::vector<View*>>& views) {
  // This has to come before the new views are added, because setImage() takes all views off the
  // button, even for a null image.
  setImage(nullptr);
  removeAllViews();
  if (views) {
    for (View* v : *views) button()->addSubview(v);
  }
}

platform::ImageRef MenuBarItem::image() const { return button()->image(); }

void MenuBarItem::setImage(platform::ImageRef image) {
  removeAllViews();
  button()->setImagePosition(platform::StatusBarButton::ImagePosition::ImageLeft);
  button()->setImage(std::move(image));
}

std::optional<std::string> MenuBarItem::title() const { return button()->title(); }
void MenuBarItem::setTitle(const std::optional<std::string>& title) {
  button()->setTitle(title.value_or(Baselith::String::empty()));
}

std::optional<platform::Font> MenuBarItem::font() const { return button()->font(); }
void MenuBarItem::setFont(const std::optional<platform::Font>& font) {
  // An absent font changes nothing: the button keeps the one it had.
  if (font) button()->setFont(*font);
}

std::any MenuBarItem::target() const { return button()->target; }
void MenuBarItem::setTarget(std::any target) { button()->target = std::move(target); }
MenuBarItem::Action MenuBarItem::action() const { return button()->action; }
void MenuBarItem::setAction(Action action) { button()->action = std::move(action); }
std::shared_ptr<platform::Menu> MenuBarItem::menu() const { return item_->menu(); }
void MenuBarItem::setMenu(std::shared_ptr<platform::Menu> menu) { item_->setMenu(std::move(menu)); }

bool MenuBarItem::isDark() const { return platform::isDarkAppearanceName(button()->effectiveAppearance()); }

void MenuBarItem::addView(View* view) { button()->addSubview(view); }

void MenuBarItem::setTexts(std::vector<std::string> texts, std::string guide) {
  item_->setTexts(std::move(texts), std::move(guide));
}

void MenuBarItem::setReadings(std::vector<platform::IconReading> readings) { item_->setReadings(std::move(readings)); }

void MenuBarItem::addPinnedView(View* view) {
  button()->addSubview(view);
  platform::pinEdgesToSuperview(*view);
}

void MenuBarItem::removeAllViews() { platform::removeSubviews(*button()); }

// setSize(20, 22) followed by setSize(30, 22) leaves a single width constraint whose constant is
// now 30, not two that contradict each other.
void MenuBarItem::setSize(double width, double height) {
  if (widthConstraint_) {
    widthConstraint_->constant = width;
  } else {
    widthConstraint_ = View::constrain(button(), platform::LayoutAttribute::Width, width);
  }
  if (heightConstraint_) {
    heightConstraint_->constant = height;
  } else {
    heightConstraint_ = View::constrain(button(), platform::LayoutAttribute::Height, height);
  }
  button()->setNeedsLayout(true);
}

// Empties the button of image, constraints and views; title, font, target, action and menu are not
// touched.
void MenuBarItem::clear() {
  button()->setImage(nullptr);
  // The loop runs over a copy, since deactivating a constraint may alter the button's own list.
  std::vector<platform::ConstraintRef> all = button()->constraints();
  for (auto& c : all) View::deactivate(c);
  button()->removeConstraints(all);
  removeAllViews();
}

void MenuBarItem::setTargetAction(std::any target, Action action, int tag) {
  button()->target = std::move(target);
  button()->action = std::move(action);
  button()->setTag(tag);
}

void MenuBarItem::removeTargetAction() {
  button()->target.reset();
  button()->action = nullptr;
  button()->setTag(0);
}

}  // namespace Hostara
