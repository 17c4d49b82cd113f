/*
 * Builds the dialog's scene in code and runs the life of its single window. Showing creates the
 * scene and window, fills the header, places the content view, adjusts the footer and then orders
 * the window to the front. The scene's root stacks header, content and footer by hand, reading two
 * constraint constants that the controller changes when the focus inset or the close button goes
 * away. Appearance calls pass through the scene's controller to the content, which it refers to
 * weakly while the dialog holds it strongly. Closing undoes this, so that the next showing starts
 * with a new window.
 */
#include "Vistel/Dialogs/GradientDialog.h"

#include "Vistel/Look/Constants.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/Resources.h"
#include "platform/core/Log.h"

namespace Vistel {

using platform::LayoutAttribute;
using platform::Rect;
using platform::View;

namespace {

constexpr double kWidth = 400;
constexpr double kHeight = 420;
constexpr double kGradientHeight = 110;
// With a focus text the header is 110 + 20 = 130 high. The inset is 2 * 20 - 4 = 36 high and sits
// on the header's bottom edge, so it covers y 94 to 130: 16 over the band and 20 below it.
constexpr double kInsetOverhang = 20;
constexpr double kFooterHeight = 60;
constexpr double kContentGap = 12;

// The scene's root: header, content and footer stacked from the top.
class DialogRootView : public platform::FlippedView {
 public:
  explicit DialogRootView(GradientDialogViewController& owner)
      : FlippedView(Rect::make(0, 0, kWidth, kHeight)), owner_(owner) {}
  // Example at a height of 420 with a focus text: the header takes 130, the content starts at 142
  // and the footer takes 60, which leaves 218 for the content. Without a focus text the figures
  // are 110, 122 and 80, again leaving 218.
  void layout() override {
    double w = frame().width(), h = frame().height();
    double below = owner_.bottomConstraint ? owner_.bottomConstraint->constant : 0;
    double headerHeight = kGradientHeight + below;
    double footerHeight = owner_.heightConstraint ? owner_.heightConstraint->constant : 0;
    if (owner_.container) owner_.container->setFrame(Rect::make(0, 0, w, headerHeight));
    if (owner_.contentContainer) {
      double contentTop = headerHeight + kContentGap;
      // In a window too low for header and footer the content height stops at 0 instead of turning
      // negative.
      owner_.contentContainer->setFrame(Rect::make(0, contentTop, w, std::max(0.0, h - contentTop - footerHeight)));
    }
    // Runs after the frames above are set, so that constraints inside the header and the content
    // container resolve against the new sizes.
    View::layout();  // the footer and what the constraints place
  }

 private:
  // Not owned. Every layout reads the outlets and constraints through this reference, so the
  // controller must outlive the root's last layout.
  GradientDialogViewController& owner_;
};

platform::TextField* label(const std::string& text, platform::Font font, platform::Color color) {
  auto* l = new platform::TextField(Rect::make(0, 0, 10, 10), text);
  l->setFont(std::move(font));
  l->setTextColor(std::move(color));
  l->setAlignment(platform::TextAlignment::Center);
  return l;
}

}  // namespace

// ---- The scene ----

void GradientDialogViewController::loadView() {
  auto* root = new DialogRootView(*this);
  setView(root);

  auto* header = new View(Rect::make(0, 0, kWidth, kGradientHeight + kInsetOverhang));
  root->addSubview(header);
  // Both outlets name the same view: the root sizes it through container, and setFocus removes
  // constraints through headerContainer.
  container = header;
  headerContainer = header;

  auto* band = new GradientView(Rect::make(0, 0, kWidth, kGradientHeight));
  band->setTranslatesAutoresizingMaskIntoConstraints(false);
  header->addSubview(band);
  gradientView = band;
  // The three edge constraints are kept because setFocus takes them off again; the height
  // constraint below stays in force in both arrangements.
  top = View::constrain(band, LayoutAttribute::Top, header, LayoutAttribute::Top);
  left = View::constrain(band, LayoutAttribute::Leading, header, LayoutAttribute::Leading);
  right = View::constrain(band, LayoutAttribute::Trailing, header, LayoutAttribute::Trailing);
  View::constrain(band, LayoutAttribute::Height, kGradientHeight);

  // A veil over the gradient: its colours stay, dark enough under the white
  // title and subtitle to read (4.5:1 and more at the light end).
  auto* veil = new View(Rect::make(0, 0, kWidth, kGradientHeight));
  platform::addConstrainedSubview(*band, veil, {.top = 0, .leading = 0, .bottom = 0, .trailing = 0});
  setLayerBackgroundColor(*veil, platform::Color::rgba(0, 0, 0, 0.35));
  titleLabel = label("", platform::Font::boldSystem(22), platform::Color::rgba(1, 1, 1));
  platform::addConstrainedSubview(*band, titleLabel, {.top = 30, .leading = 16, .trailing = -16, .height = 28});
  subtitleLabel = label("", platform::Font::system(13), platform::Color::rgba(1, 1, 1));
  platform::addConstrainedSubview(*band, subtitleLabel, {.top = 62, .leading = 16, .trailing = -16, .height = 18});

  auto* inset = new View(Rect::make(0, 0, 180, 36));
  platform::addConstrainedSubview(*header, inset,
                                  {.bottom = 0, .centerX = 0, .width = 180, .height = 2 * kInsetOverhang - 4});
  blackContainer = inset;
  focusLabel = label("", platform::Font::monospacedDigitSystem(15, platform::Font::Weight::Semibold),
                     platform::Color::rgba(1, 1, 1));
  platform::addConstrainedSubview(*inset, focusLabel, {.leading = 8, .trailing = -8, .centerY = 0, .height = 20});
  // Not resolved by the layout engine: the root reads it for the header's height.
  bottomConstraint = std::make_shared<platform::LayoutConstraint>(platform::LayoutConstraint{
      header, LayoutAttribute::Bottom, band, LayoutAttribute::Bottom, kInsetOverhang, false});

  auto* content = new View(Rect::make(0, 0, kWidth, 200));
  root->addSubview(content);
  contentContainer = content;

  auto* footer = new View(Rect::make(0, 0, kWidth, kFooterHeight));
  platform::addConstrainedSubview(*root, footer, {.leading = 0, .bottom = 0, .trailing = 0});
  // Two readers depend on this constant: the constraint sizes the footer, and the root's layout
  // subtracts the same number from the content height. Change the constant rather than adding
  // another height constraint.
  heightConstraint = View::constrain(footer, LayoutAttribute::Height, kFooterHeight);
  auto* close = new platform::Button(Rect::make(0, 0, 120, 30), bundle().localizedString("CLOSE"));
  platform::addConstrainedSubview(*footer, close, {.centerX = 0, .centerY = 0, .width = 120, .height = 30});
  close->action = [this](platform::Button&) { closeClicked(); };
  closeButton = close;

  setLayerBackgroundColor(*root, platform::Color::system("windowBackgroundColor"));
}

void GradientDialogViewController::viewDidLoad() { styleViews(); }

void GradientDialogViewController::styleViews() {
  if (blackContainer) {
    // The layer is asked for first, since colour and corner radius are set on it.
    blackContainer->setWantsLayer(true);
    if (blackContainer->layer()) {
      blackContainer->layer()->setBackgroundColor(platform::Color::system("blackColor"));
      blackContainer->layer()->setCornerRadius(6);
    }
  }
  if (gradientView) {
    gradientView->setCornerRadius(0);
    gradientView->setColorTheme(ColorTheme::custom);
  }
}

// Dropping the inset is one-way: it is deleted together with its label, so a focus text given
// later has no place to appear. The view must be loaded before this call.
void GradientDialogViewController::setFocus(const std::optional<std::string>& focus) {
  if (focus && !focus->empty()) {
    if (focusLabel) focusLabel->setStringValue(*focus);
    return;
  }
  if (heightConstraint) {
    // The footer grows by the 20 that the header loses: 130 + 60 and 110 + 80 both make 190, so
    // the content keeps its height.
    heightConstraint->constant = 80;
    if (view()) view()->setNeedsLayout();
  }
  if (blackContainer) {
    // A plain pointer is taken because the outlet is a QPointer, which turns null by itself once
    // the view is deleted.
    View* inset = blackContainer;
    inset->removeFromSuperview();
    delete inset;
  }
  // The root now gives the header the band's own height of 110.
  if (bottomConstraint) bottomConstraint->constant = 0;
  if (headerContainer) headerContainer->removeConstraints({top, left, right});
  if (container && gradientView) {
    // Centre and width replace the removed edges. With the band's height of 110 still constrained
    // and the header equally high, the band fills the header.
    View::constrain(gradientView, LayoutAttribute::CenterY, container, LayoutAttribute::CenterY);
    View::constrain(gradientView, LayoutAttribute::CenterX, container, LayoutAttribute::CenterX);
    // Our layout engine needs the band's width as well.
    View::constrain(gradientView, LayoutAttribute::Width, container, LayoutAttribute::Width);
  }
  // The root goes first because it sets the header's frame; the header then places the band inside
  // that frame.
  view()->layout();
  if (headerContainer) headerContainer->layout();
}

// Hiding cannot be undone: the button is deleted, its outlet turns null, and later calls return at
// the first line. Passing false leaves the strip's height as it is.
void GradientDialogViewController::setCloseButtonHidden(bool hidden) {
  if (!closeButton) return;
  closeButton->setHiddenView(hidden);
  if (!hidden) return;
  platform::Button* button = closeButton;
  button->removeFromSuperview();
  delete button;
  if (heightConstraint) {
    // Overwrites whatever setFocus chose, so this has to run after setFocus; in the other order a
    // dialog without focus text would end with a strip of 80 and no button in it.
    heightConstraint->constant = 8;
    view()->setNeedsLayout();
  }
}

void GradientDialogViewController::closeClicked() {
  // Avoids asking for the view when there is none yet, as there is then no window to close.
  if (!isViewLoaded()) return;
  // A parentless widget counts as its own window in Qt, hence the comparison: a view that stands
  // alone is left as it is.
  if (auto* w = dynamic_cast<platform::Window*>(view()->window()); w && w != static_cast<QWidget*>(view())) {
    w->performClose();
  }
}

void GradientDialogViewController::viewWillAppear() {
  // Locking the weak reference makes the call a no-op when no content is set or its controller has
  // gone.
  if (auto c = content_.lock()) c->viewWillAppear();
}
void GradientDialogViewController::viewDidAppear() {
  if (auto c = content_.lock()) c->viewDidAppear();
}
void GradientDialogViewController::viewWillDisappear() {
  if (auto c = content_.lock()) c->viewWillDisappear();
}
void GradientDialogViewController::viewDidDisappear() {
  if (auto c = content_.lock()) c->viewDidDisappear();
}

// ---- The dialog ----

GradientDialog& GradientDialog::shared() {
  // Allocated once and never deleted, so no destructor runs for it at program exit.
  static GradientDialog* dialog = new GradientDialog();
  return *dialog;
}

void GradientDialog::registerScene() {
  platform::Storyboard::registerSingleScene<GradientDialogViewController>(storyboard);
}

void GradientDialog::show(const std::string& title, const std::string& subtitle,
                          const std::optional<std::string>& focus, std::shared_ptr<platform::ViewController> content,
                          bool allowResize, bool hideCloseButton, std::optional<platform::Size> contentSize) {
  viewController_ = std::move(content);
  if (window_) {
    window_->makeKeyAndOrderFront();
    window_->setLevel(platform::Window::Level::Floating);
    return;
  }
  registerScene();
  auto dialog = platform::Storyboard::instantiateInitialControllerAs<GradientDialogViewController>(storyboard);
  if (!dialog) return;
  // Taken before the shared pointer is moved into the window; the steps below and the default
  // action still need the controller.
  GradientDialogViewController* controller = dialog.get();

  auto* window =
      new platform::Window(Rect::make(0, 0, kWidth, kHeight),
                           platform::Window::Titled | platform::Window::Closable | platform::Window::Resizable);
  window->setContentViewController(std::move(dialog));
  window_ = window;
  window->onWillClose = [this] { windowWillClose(); };
  // Escape closes the dialog, and so do Return and Enter: its one button.
  window->closesOnEscape = true;
  window->defaultAction = [controller] { controller->closeClicked(); };
  styleWindow();
  if (contentSize) {
    window->setContentSize(*contentSize);
    window->setContentMinSize(*contentSize);
    window->setMinSize(*contentSize);
    window->layoutIfNeeded();
  }
  // The labels come from loadView, so the texts are set after the controller has been given to the
  // window.
  if (controller->titleLabel) controller->titleLabel->setStringValue(title);
  if (controller->subtitleLabel) controller->subtitleLabel->setStringValue(subtitle);
  controller->setFocus(focus);
  if (viewController_ && controller->contentContainer) {
    View* contentView = viewController_->view();
    // The container is emptied first, so the pinned page is its one subview.
    removeAllSubviews(*controller->contentContainer);
    controller->contentContainer->addSubview(contentView);
    pinToSuperview(*contentView);
    // Set before the window is ordered to the front, so that the content is in place to receive
    // the appearance calls.
    controller->setContentController(viewController_);
  }
  controller->setCloseButtonHidden(hideCloseButton);
  // Clears one bit and keeps the others, among them the full-size content bit that styleWindow
  // added.
  if (!allowResize) window->setStyleMask(window->styleMask() & ~platform::Window::Resizable);
  window->makeKeyAndOrderFront();
  window->setLevel(platform::Window::Level::Floating);
  window->setMovableByWindowBackground(true);
  window->center();
}

void GradientDialog::styleWindow() {
  if (!window_) return;
  window_->setTitlebarAppearsTransparent(true);
  window_->setTitle(Constants::emptyString());
  window_->setTitleVisibility(platform::Window::TitleVisibility::Hidden);
  window_->setStyleMask(window_->styleMask() | platform::Window::FullSizeContentView);
  window_->setStandardButtonHidden(platform::Window::ButtonKind::Miniaturize, true);
  window_->setStandardButtonHidden(platform::Window::ButtonKind::Zoom, true);
}

// Runs from the window's closing callback. The content is notified and detached before the window
// is given up, and clearing window_ at the end lets the next show build a new one.
void GradientDialog::windowWillClose() {
  auto* dialog = window_ ? dynamic_cast<GradientDialogViewController*>(window_->contentViewController()) : nullptr;
  if (dialog) {
    // The page shown leaves the window: its controller hears it now, once.
    if (auto shown = dialog->contentController().lock(); shown && window_->isVisible()) {
      shown->viewWillDisappear();
      shown->viewDidDisappear();
    }
    // With the reference emptied, disappearance calls that reach the dialog's controller later are
    // no longer passed on, which prevents a second notification.
    dialog->setContentController({});
  }
  // Qt deletes child widgets with their parent, so the page's view is taken out before the window
  // goes; its controller may have other owners.
  if (viewController_ && viewController_->isViewLoaded()) viewController_->view()->removeFromSuperview();
  viewController_.reset();
  if (window_) {
    window_->onWillClose = nullptr;
    // Deletion waits for the event loop because this code is called by the window itself, which
    // must still exist when the call returns.
    window_->deleteLater();
  }
  window_ = nullptr;
}

}  // namespace Vistel
