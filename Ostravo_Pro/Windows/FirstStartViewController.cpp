/*
 * Builds the welcome page in code and keeps a small live widget on its panel.
 * FirstStartDialog::show registers the scene, has the storyboard make the page and hands it the
 * store before the gradient dialog gets it, because the preview takes the store at the moment it
 * is built. Loading the view creates the panel and starts the timer; an appearance then fills the
 * panel with a new preview, which the timer redraws until the view disappears or the page is
 * destroyed.
 */
#include "Ostravo_Pro/Windows/FirstStartViewController.h"

#include "Hostara/AppKit/AppKitExtensions.h"
#include "Sondex/Network/NetworkController.h"
#include "Vistel/Dialogs/GradientDialog.h"
#include "Vistel/Look/Constants.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "platform/core/Resources.h"
#include "platform/ui/Controls.h"

namespace Ostravo {

using platform::Rect;

namespace {

constexpr double kWidth = 400;
constexpr double kHeight = 338;

// The 10 by 10 frame is a mere starting value: both callers pin the text to the edges of the page,
// and it wraps within the width that results.
platform::TextField* paragraph(const char* key) {
  auto* text = new platform::TextField(Rect::make(0, 0, 10, 10), platform::mainBundle().localizedString(key));
  text->setFont(platform::Font::system(13));
  text->setWraps(true);
  text->setAlignment(platform::TextAlignment::Center);
  return text;
}

}  // namespace

void FirstStartViewController::registerScene() {
  platform::Storyboard::registerSingleScene<FirstStartViewController>(storyboard);
}

void FirstStartViewController::loadView() {
  auto* root = new platform::FlippedView(Rect::make(0, 0, kWidth, kHeight));
  setView(root);
  platform::addConstrainedSubview(*root, paragraph("FIRST_START_TEXT"),
                                  {.top = 8, .leading = 28, .trailing = -28, .height = 56});
  auto* panel = new platform::View(Rect::make(0, 0, 96, 28));
  platform::addConstrainedSubview(*root, panel, {.top = 76, .centerX = 0, .width = 96, .height = 28});
  right = panel;
  // Without a height of its own the hint takes what is left: at the initial size 338 - 124 - 8 =
  // 206 points.
  platform::addConstrainedSubview(*root, paragraph("FIRST_START_HINT"),
                                  {.top = 124, .leading = 28, .bottom = -8, .trailing = -28});
}

FirstStartViewController::~FirstStartViewController() {
  // The timer must not call into a page that is gone.
  if (timer) timer->invalidate();
}

void FirstStartViewController::viewDidLoad() {
  stylePanel();
  // The callback holds a bare this, so the timer has to be invalidated before the page goes.
  // viewDidDisappear does so, and the destructor covers a page that never got that call.
  timer = platform::mainRunLoop().scheduleRepeating(previewInterval, [this] { refreshPreview(); });
}

void FirstStartViewController::viewWillAppear() { buildPreview(); }

void FirstStartViewController::viewDidDisappear() {
  if (timer) timer->invalidate();
  timer.reset();
}

void FirstStartViewController::closeClicked() {
  if (!isViewLoaded()) return;
  // A view without a parent is its own window() in Qt; the second test keeps such a page from
  // being closed as if it were the dialog.
  if (auto* w = dynamic_cast<platform::Window*>(view()->window()); w && w != static_cast<QWidget*>(view())) {
    w->performClose();
  }
}

void FirstStartViewController::stylePanel() {
  if (!right) return;
  right->setWantsLayer(true);
  right->layer()->setCornerRadius(4);
  right->layer()->setBorderWidth(Vistel::Constants::twoPixels());
  right->layer()->setBorderColor(platform::Color::system("separatorColor"));
  // White in a light window, near black in a dark one: the row's small
  // texts (in the panel's colours of the appearance) read on it.
  Vistel::setLayerBackgroundColor(*right, platform::Color::system("controlBackgroundColor"));
}

void FirstStartViewController::buildPreview() {
  if (!right) return;
  // The previous preview goes with its views.
  std::vector<platform::View*> old = right->subviews();
  // The list was copied first because the panel no longer names the views after this call.
  // Deleting the old preview also nulls doubleLineView, which is a QPointer.
  Hostara::removeAllSubviews(*right);
  for (platform::View* v : old) delete v;
  auto* preview = new DoubleLineView(right->bounds());
  preview->setStore(store_);
  preview->setupLayers();
  preview->setUpperIdentifier(Sondex::Network::uploadSpeed);
  preview->setLowerIdentifier(Sondex::Network::downloadSpeed);
  right->addSubview(preview);
  // From the panel's 96 by 28 points this makes a preview of 80 by 26: 8 points free at each side,
  // 1 above and below.
  Hostara::centerInSuperview(*preview, right->bounds().width() - 16, right->bounds().height() - 2);
  doubleLineView = preview;
  previewComplete_ = false;
}

void FirstStartViewController::refreshPreview() {
  if (!doubleLineView) return;
  // Shown before the first refresh, the preview found no identifiers to set
  // its icons up with: once they are there, it sets its lines up again.
  if (!previewComplete_ && store_) {
    // Both identifiers must be there. With one missing the flag stays false, the preview is merely
    // updated, and the next tick asks again.
    previewComplete_ =
        store_->identifier(doubleLineView->upperIdentifier()) && store_->identifier(doubleLineView->lowerIdentifier());
    if (previewComplete_) {
      doubleLineView->setupLayers();
      return;
    }
  }
  doubleLineView->update();
}

void FirstStartDialog::show(const std::shared_ptr<IDataSource>& source) {
  FirstStartViewController::registerScene();
  std::shared_ptr<FirstStartViewController> page =
      platform::Storyboard::instantiateInitialControllerAs<FirstStartViewController>(
          FirstStartViewController::storyboard);
  if (!page) return;
  page->setStore(storeOf(source));
  const auto& strings = platform::mainBundle();
  Vistel::GradientDialog::shared().show(
      strings.localizedString("FIRST_START_TITLE"), strings.localizedString("FIRST_START_SUBTITLE"),
      strings.localizedString("FIRST_START_FOCUS"), page, false, false, platform::Size{400, 540});
}

}  // namespace Ostravo
