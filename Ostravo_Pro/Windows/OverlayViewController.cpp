/*
 * Builds a small window that stays in front and shows the network adapter, the public address and
 * the upload and download rates. OverlayWindow creates it on the first call; later calls reuse it,
 * pass on the data source and raise it again. While the view is on screen, the controller observes
 * both the source and a refresh notification, and both end in updateFields, which rewrites the
 * labels. observing_ records that state, so that a change of source moves the registration only
 * when there is one.
 */
#include "Ostravo_Pro/Windows/OverlayViewController.h"

#include "Baselith/Foundation/Images.h"
#include "Baselith/Foundation/String.h"
#include "Hostara/Text/TextUtilities.h"
#include "Ostravo_Pro/Core/DisplayText.h"
#include "Ostravo_Pro/Core/Identifiers.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Sondex/Network/NetworkController.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "platform/core/Resources.h"
#include "platform/core/RunLoop.h"

namespace Ostravo {

using platform::Rect;

namespace {

constexpr double kWidth = 230;
constexpr double kHeight = 84;

platform::TextField* field(double size, platform::Font::Weight weight, const char* color = "labelColor") {
  auto* f = new platform::TextField(Rect::make(0, 0, 10, 10));
  f->setFont(platform::Font::monospacedDigitSystem(size, weight));
  f->setTextColor(platform::Color::system(color));
  return f;
}

}  // namespace

// ---- The scene ----

void OverlayViewController::registerScene() {
  platform::Storyboard::registerSingleScene<OverlayViewController>(storyboard);
}

void OverlayViewController::loadView() {
  // The flipped root makes the top offsets below count downwards.
  auto* root = new platform::FlippedView(Rect::make(0, 0, kWidth, kHeight));
  setView(root);
  Vistel::setLayerBackgroundColor(*root, platform::Color::system("windowBackgroundColor"));
  // The top row leaves room for the window's drawn close button.
  adapterName = field(12, platform::Font::Weight::Semibold);
  adapterName->setStringValue(platform::mainBundle().localizedString("UNKNOWN_IDENTIFIER"));
  platform::addConstrainedSubview(*root, adapterName, {.top = 7, .leading = 30, .trailing = -30, .height = 16});
  connectionType = new platform::ImageView(Rect::make(0, 0, 14, 14));
  platform::addConstrainedSubview(*root, connectionType, {.top = 8, .trailing = -10, .width = 14, .height = 14});
  externalIp = field(11, platform::Font::Weight::Regular, "secondaryLabelColor");
  externalIp->setStringValue(Baselith::String::placeholder());
  platform::addConstrainedSubview(*root, externalIp, {.top = 30, .leading = 10, .trailing = -10, .height = 16});
  // The bottom row fills the width of 230 in four columns: icon 10 to 24, upload 28 to 114, icon
  // 118 to 132, download 136 to 224. Widening one means moving those after it.
  uploadIcon = new platform::ImageView(Rect::make(0, 0, 14, 14), Baselith::Images::symbol("arrow.up.circle.fill"));
  platform::addConstrainedSubview(*root, uploadIcon, {.top = 56, .leading = 10, .width = 14, .height = 14});
  upload = field(12, platform::Font::Weight::Medium);
  upload->setStringValue(Baselith::String::placeholder());
  platform::addConstrainedSubview(*root, upload, {.top = 55, .leading = 28, .width = 86, .height = 16});
  downloadIcon = new platform::ImageView(Rect::make(0, 0, 14, 14), Baselith::Images::symbol("arrow.down.circle.fill"));
  platform::addConstrainedSubview(*root, downloadIcon, {.top = 56, .leading = 118, .width = 14, .height = 14});
  download = field(12, platform::Font::Weight::Medium);
  download->setStringValue(Baselith::String::placeholder());
  platform::addConstrainedSubview(*root, download, {.top = 55, .leading = 136, .trailing = -6, .height = 16});
}

// ---- Appearance ----

OverlayViewController::~OverlayViewController() {
  // Covers a controller destroyed while still on screen. The source is shared and may live longer,
  // and it would keep a pointer to a dead observer.
  if (observing_ && source) source->removeObserver(this);
}

void OverlayViewController::viewWillAppear() {
  auto* w = dynamic_cast<platform::Window*>(view()->window());
  // A widget without a parent is its own window() in Qt, so the comparison excludes a view that
  // isn't inside a real window yet.
  if (!w || w == static_cast<QWidget*>(view())) return;
  w->setTitle(Baselith::String::empty());
  w->setStyleMask(w->styleMask() & ~platform::Window::Resizable);
  // The title bar is transparent and its title hidden, so the window can be dragged by its whole
  // background.
  w->setMovableByWindowBackground(true);
}

void OverlayViewController::viewDidAppear() {
  // A repeated appearance must not register twice.
  if (observing_) return;
  observing_ = true;
  if (source) source->addObserver(this);
  settings_.observe(NotificationNames::refresh, [this] { updateFields(); });
}

// Before the view has appeared the source is only stored, and viewDidAppear registers with it.
// Afterwards the registration moves from the old source to the new one; null is allowed and leaves
// nothing observed.
void OverlayViewController::setSource(const std::shared_ptr<IDataSource>& next) {
  if (next == source) return;
  if (observing_ && source) source->removeObserver(this);
  source = next;
  if (observing_ && source) source->addObserver(this);
}

void OverlayViewController::viewDidDisappear() {
  if (source) source->removeObserver(this);
  // Drops the refresh callback, which captures this.
  settings_.removeAll();
  observing_ = false;
}

void OverlayViewController::update() { updateFields(); }

// The fields are tested because an update may come before loadView has made them. Without an
// adapter the name and rates fall back to placeholders, while the connection symbol keeps its last
// image.
void OverlayViewController::updateFields() {
  auto adapter = source ? source->adapter() : nullptr;
  if (adapterName) {
    adapterName->setStringValue(
        adapter && adapter->name() ? *adapter->name() : platform::mainBundle().localizedString("UNKNOWN_IDENTIFIER"));
  }
  if (adapter && connectionType) {
    connectionType->setImage(Baselith::Images::symbol(
        adapter->type() == Sondex::AdapterType::IEEE80211 ? "wifi" : "rectangle.connected.to.line.below"));
  }
  if (uploadIcon) uploadIcon->setContentTintColor(Colors::upload());
  if (downloadIcon) downloadIcon->setContentTintColor(Colors::download());
  // The store's rates are bytes per second already; they are not divided by
  // the interval again, so they match the menu bar at every interval.
  auto rate = [&](const char* key) {
    // An adapter can only have come from a source, so this test also covers the use of source
    // below.
    if (!adapter) return Baselith::String::placeholder();
    return DisplayText::rate(source->store().valueAs<std::uint64_t>(key));
  };
  if (download) download->setStringValue(rate(Sondex::Network::downloadSpeed));
  if (upload) upload->setStringValue(rate(Sondex::Network::uploadSpeed));
  refreshIp();
}

// The text is read now but set in a later turn of the main run loop; the weak pointer skips the
// update if the field is gone by then.
void OverlayViewController::refreshIp() {
  std::string text = DisplayText::publicAddress();
  QPointer<platform::TextField> target = externalIp;
  platform::mainRunLoop().post([target, text] {
    if (target) target->setStringValue(text);
  });
}

void OverlayViewController::bringToFront() {
  auto* w = isViewLoaded() ? dynamic_cast<platform::Window*>(view()->window()) : nullptr;
  if (!w || w == static_cast<QWidget*>(view())) return;
  w->makeKeyAndOrderFront();
  w->setLevel(platform::Window::Level::Floating);
  // Set last, so this is the level that stays.
  w->setLevel(platform::Window::Level::Maximum);
  w->setStandardButtonHidden(platform::Window::ButtonKind::Zoom, true);
  w->setStandardButtonHidden(platform::Window::ButtonKind::Miniaturize, true);
}

// ---- The window ----

OverlayWindow::~OverlayWindow() = default;

// Gives null before the first bringToFront, and also if the content is of another type.
OverlayViewController* OverlayWindow::viewController() const {
  return window_ ? dynamic_cast<OverlayViewController*>(window_->contentViewController()) : nullptr;
}

void OverlayWindow::bringToFront(const std::shared_ptr<IDataSource>& source) {
  if (!window_) {
    // The scene must be registered before the storyboard can make its controller.
    OverlayViewController::registerScene();
    auto content =
        platform::Storyboard::instantiateInitialControllerAs<OverlayViewController>(OverlayViewController::storyboard);
    // window_ is still null here, so the next call tries again from the start.
    if (!content) return;
    // Not resizable from the start (the page takes resizing away when it
    // appears anyway): the saved frame gives the place, never the size.
    auto window = std::make_unique<platform::Window>(Rect::make(0, 0, kWidth, kHeight),
                                                     platform::Window::Titled | platform::Window::Closable |
                                                         platform::Window::Miniaturizable |
                                                         platform::Window::FullSizeContentView);
    window->setContentViewController(std::move(content));
    window->setTitlebarAppearsTransparent(true);
    window->setTitleVisibility(platform::Window::TitleVisibility::Hidden);
    window->setMinSize({128, 64});
    window->setFrameAutosaveName(frameAutosaveName);
    // Stored only once it is fully set up, so a non-null window_ means a complete window.
    window_ = std::move(window);
  }
  auto* content = viewController();
  if (!content) return;
  // Handed over before the window is raised and on every call, so a reused window follows the
  // caller's current source.
  content->setSource(source);
  content->bringToFront();
}

}  // namespace Ostravo
