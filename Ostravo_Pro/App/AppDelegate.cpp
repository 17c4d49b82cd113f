/*
 * Runs the program from launch to quit and joins the controller, the status item, its menu and the
 * windows. Launch subscribes to the settings' notifications, refreshes once and then builds the
 * status item's view; later notifications redraw that view, lay it out again or rebuild it. In
 * icon-only mode initView drops the view, so the drawing methods check both the setting and view_.
 * Termination saves and closes the database, while the destructor takes back the handlers that
 * point to this object.
 */
#include "Ostravo_Pro/App/AppDelegate.h"

#include <fmt/format.h>

#include <QCoreApplication>
#include <algorithm>

#include "Baselith/Foundation/Images.h"
#include "Baselith/Foundation/Notifications.h"
#include "Baselith/Foundation/String.h"
#include "Baselith/Foundation/Support.h"
#include "Hostara/MenuBar/MenuBar.h"
#include "Hostara/Text/TextUtilities.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/MenuBar/MenuBarController.h"
#include "Ostravo_Pro/MenuBar/RowTexts.h"
#include "Ostravo_Pro/MenuBar/Widget.h"
#include "platform/core/Resources.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Window.h"

namespace Ostravo {
namespace {

using platform::MenuItem;

// The helper application is told to quit with this system-wide notification.
constexpr const char* kTerminateHelper = "TerminateHelper";
// The keys the status menu shows; they act in every window of the program too.
constexpr const char* kOverlayKeys = "Ctrl+O";
constexpr const char* kQuitKeys = "Ctrl+Q";

std::string text(const char* key) { return platform::mainBundle().localizedString(key); }

MenuItem::State stateOf(bool on) { return on ? MenuItem::State::On : MenuItem::State::Off; }

}  // namespace

// Two dependencies may be left out: without a terminate function the Qt application is told to
// quit, and without a menu bar a MenuBarController is made. The settings window is handed the same
// menu bar object that the status item's row is built from.
AppDelegate::AppDelegate(Dependencies dependencies)
    : services_(dependencies.services.completed()),
      terminate_(dependencies.terminate ? std::move(dependencies.terminate) : [] { QCoreApplication::quit(); }) {
  menuBarController_ = std::make_unique<Hostara::MenuBarItemController>();
  controller_ = Controller::make(std::move(dependencies.controller));
  menuBar_ = dependencies.menuBar ? std::move(dependencies.menuBar) : std::make_shared<MenuBarController>();
  services_.settingsWindow->setMenuBar(menuBar_);
  menu_ = std::make_shared<platform::Menu>();
}

// The observer, the notification handlers, the menu callback and the shortcuts all hold a plain
// pointer to this object, so they are withdrawn before any member is destroyed.
AppDelegate::~AppDelegate() {
  controller_->removeObserver(this);
  registrations_.removeAll();
  menu_->menuNeedsUpdate = nullptr;
  platform::Window::setApplicationKeyEquivalents({});
  releaseView();
  // The status item leaves the bar before the widgets it showed go.
  menuBarController_->mainItem()->setMenu(nullptr);
  menuBarController_->removeMainItem();
}

// ---- Launch and quit ----

void AppDelegate::applicationDidFinishLaunching() {
  // A second call would register the observers twice and repeat the start-up work.
  if (launched_) return;
  launched_ = true;
  registrations_.observe(NotificationNames::intervalChanged, [this] { intervalChanged(); });
  registrations_.observe(NotificationNames::menuBarLayoutChange, [this] { viewAdjusted(); });
  registrations_.observe(NotificationNames::refresh, [this] { refresh(); });
  registrations_.observe(NotificationNames::modeChanged, [this] { initView(); });

  platform::Window::setApplicationKeyEquivalents(
      {{kOverlayKeys, [this] { toggleOverlay(); }}, {kQuitKeys, [this] { quit(); }}});
  if (Settings::overlayOnStart()) showOverlay();
  showFirstStart();

  menu_->menuNeedsUpdate = [this](platform::Menu&) { menuWillOpen(); };
  menuBarController_->mainItem()->setMenu(menu_);

  controller_->container().refresh();
  // Given after the first refresh, so that a task count the row shows is
  // counted once at start, by the row's request.
  menuBar_->setProcessor(std::shared_ptr<Sondex::IProcessorController>(controller_, &controller_->processor()));
  // The processor above is passed through the shared_ptr aliasing constructor, so holding it keeps
  // the whole controller alive. This callback holds only a weak pointer and locks it for each
  // call; once the controller is gone, it answers with an empty request.
  menuBar_->setConnectionCounter([weak = std::weak_ptr<Controller>(controller_)] {
    auto controller = weak.lock();
    return controller ? controller->requestConnectionCount() : Sondex::SamplingRequest{};
  });
  controller_->addObserver(this);
  initView();

  if (Settings::autoStartServer()) services_.helperApplication->launch();
}

// Acts once. The notification handlers go first, so that none of them runs during shutdown. The
// last reading is taken while the database is still open, and saving has to come before closing.
void AppDelegate::applicationWillTerminate() {
  if (terminated_) return;
  terminated_ = true;
  registrations_.removeAll();
  if (Settings::autoQuitServer()) services_.distributedNotifications->post(kTerminateHelper, std::nullopt);
  controller_->takeLastReading();
  Database& database = controller_->database();
  database.save();
  database.close();
}

// ---- The status item's content ----

void AppDelegate::update() {
  // There is nothing to draw in icon-only mode or before initView has made the view.
  if (Settings::iconOnly() || !view_) return;
  view_->update();
  updateTexts();
}

void AppDelegate::updateTexts() {
  const Hostara::MenuBarItemRef& item = menuBarController_->mainItem();
  // Clears what an earlier row left on the item, so that old texts and readings do not stay beside
  // the plain icon.
  if (Settings::iconOnly() || !view_) {
    item->setTexts({}, {});
    item->setReadings({});
    return;
  }
  RowTexts row = rowTexts(*menuBar_);
  // The icon's numbers first: the texts' change then sends both at once.
  item->setReadings(std::move(row.readings));
  item->setTexts(std::move(row.texts), std::move(row.guide));
}

void AppDelegate::refresh() { update(); }

void AppDelegate::intervalChanged() { controller_->container().setInterval(Settings::interval()); }

// Builds the item's content from scratch, at launch and whenever the mode changes. Both modes pass
// through here, so each has to undo what the other left: the icon-only branch releases the view,
// the other one removes the image.
void AppDelegate::initView() {
  const Hostara::MenuBarItemRef& item = menuBarController_->mainItem();
  item->setVisible(true);
  if (Settings::iconOnly()) {
    item->setLength(iconOnlyLength);
    item->setImage(Baselith::Images::symbol("network"));
    releaseView();
    updateTexts();
    return;
  }
  // The width of 68 is provisional; placeWidgets sets the frame to the real total width.
  auto host = std::make_unique<MenuBarExtraView>(platform::Rect::make(0, 0, 68, Hostara::MenuBar::thickness()));
  // After the swap `host` holds the earlier view, or null if there was none. It must live until
  // the widgets are placed in the new view and the item has let go of it, hence the reset further
  // down.
  std::swap(view_, host);
  placeWidgets();
  // Takes the earlier host (or the icon) off the item's button.
  item->setImage(nullptr);
  host.reset();
  // Read after placeWidgets, when the view has its widgets.
  item->setLength(view_->totalWidth());
  // The item gets a plain pointer and view_ stays the owner, which is why releaseView detaches the
  // view before destroying it.
  item->addView(view_.get());
  view_->update();
  updateTexts();
}

// Unlike initView, this keeps the host view and only fills it again from the menu bar's current
// widgets.
void AppDelegate::viewAdjusted() {
  if (Settings::iconOnly()) return;
  menuBarController_->mainItem()->setLength(menuBar_->width());
  if (!view_) return;
  // Without this, a widget dropped from the layout would stay in the row.
  platform::removeSubviews(*view_);
  placeWidgets();
  updateTexts();
}

void AppDelegate::placeWidgets() {
  const double thickness = Hostara::MenuBar::thickness();
  const StoreRef store = storeOf(controller_);
  for (platform::View* view : menuBar_->views()) {
    // A view that is not an IMenuBarWidget gets no store but is still placed in the row.
    if (auto* widget = dynamic_cast<IMenuBarWidget*>(view)) widget->setStore(store);
    view_->addSubview(view);
  }
  view_->setFrame(platform::Rect::make(0, 0, view_->totalWidth(), thickness));
  // Sets the widgets side by side, keeping each one's width and giving it the bar's full height.
  // Widths of 30 and 38 put the widgets at x 0 and 30.
  double x = 0;
  for (platform::View* view : view_->subviews()) {
    const double width = view->frame().width();
    view->setFrame(platform::Rect::make(x, 0, width, thickness));
    x += width;
  }
  view_->setNeedsDisplay();
}

// Does nothing where there is no view, so both initView and the destructor can call it without
// checking.
void AppDelegate::releaseView() {
  if (!view_) return;
  view_->removeFromSuperview();
  view_.reset();
}

// ---- Windows ----

void AppDelegate::showOverlay() { services_.overlay->bringToFront(controller_); }

void AppDelegate::showFirstStart() {
  if (Settings::wasStarted()) return;
  // Stored before the window is shown, so later launches skip it however the window is closed.
  Settings::wasStarted.set(true);
  services_.firstStart->show(controller_);
}

void AppDelegate::open() { services_.mainWindow->open(controller_); }

void AppDelegate::toggleOverlay() { showOverlay(); }

// ---- The status menu ----

platform::MenuItemRef AppDelegate::item(const char* titleKey, std::function<void()> action, std::string key) {
  std::function<void(MenuItem&)> perform;
  // Wrapped only when there is an action. An entry such as the adapter submenu's passes nullptr
  // and keeps an empty function; a wrapper around that would throw when called.
  if (action) perform = [action = std::move(action)](MenuItem&) { action(); };
  return std::make_shared<MenuItem>(text(titleKey), std::move(perform), std::move(key));
}

// The menu is emptied and rebuilt each time it is about to open. Check marks, the address and the
// helper's entry thus show the state of that moment, and the actions need not update the items
// themselves.
void AppDelegate::menuWillOpen() {
  menu_->removeAllItems();
  menu_->addItem(item("OPEN", [this] { open(); }));
  menu_->addItem(item(
      "SHOW_OVERLAY", [this] { toggleOverlay(); }, kOverlayKeys));
  menu_->addItem(MenuItem::separator());
  auto adapters = item("NETWORK_ADAPTER", nullptr);
  adapters->setSubmenu(adapterMenu());
  menu_->addItem(adapters);
  if (Settings::showIp()) {
    menu_->addItem(MenuItem::separator());
    menu_->addItem(publicAddressItem());
  }
  menu_->addItem(MenuItem::separator());
  menu_->addItem(helperItem());
  menu_->addItem(MenuItem::separator());
  auto login = std::make_shared<MenuItem>(text("START_ON_LOGIN"), [this](MenuItem& sender) { setAutoLogin(sender); });
  // This mark comes from the controller's auto-start object, whereas the overlay's mark below
  // comes from the settings.
  login->setState(stateOf(controller_->autoStart().isEnabled()));
  menu_->addItem(login);
  auto overlayAtStart =
      std::make_shared<MenuItem>(text("SHOW_OVERLAY_START"), [this](MenuItem& sender) { toggleOverlayStart(sender); });
  overlayAtStart->setState(stateOf(Settings::overlayOnStart()));
  menu_->addItem(overlayAtStart);
  menu_->addItem(MenuItem::separator());
  menu_->addItem(item("FEEDBACK", [this] { feedback(); }));
  menu_->addItem(item("ABOUT", [this] { about(); }));
  menu_->addItem(MenuItem::separator());
  menu_->addItem(item(
      "QUIT", [this] { quit(); }, kQuitKeys));
}

platform::MenuItemRef AppDelegate::publicAddressItem() {
  std::optional<std::string> address = Settings::externalIp();
  std::optional<std::string> country = Settings::countryCode();
  const std::string& placeholder = Baselith::String::placeholder();
  // With the address or the country absent, the entry is a plain text without an action. The same
  // holds for the placeholder below, so only a real address can be copied.
  if (!address || !country) return std::make_shared<MenuItem>(text("NO_PUBLIC_IP"));
  if (*address == placeholder || *country == placeholder) return std::make_shared<MenuItem>(placeholder);
  auto entry = std::make_shared<MenuItem>(fmt::format("{} {}", Hostara::TextUtilities::flag(*country), *address));
  entry->setAction([this](MenuItem&) { copyIpAddress(); });
  return entry;
}

platform::MenuItemRef AppDelegate::helperItem() {
  IHelperApplication& helper = *services_.helperApplication;
  // Whether the helper runs is asked only if it is installed. The entry then offers to quit it, to
  // start it or, when it is not installed, to download it.
  if (helper.isInstalled() && helper.isRunning()) return item("QUIT_HELPER", [this] { quitHelper(); });
  if (helper.isInstalled()) return item("START_HELPER", [this] { startHelper(); });
  return item("DOWNLOAD_HELPER_FOR_SENSORS", [this] { downloadHelper(); });
}

std::shared_ptr<platform::Menu> AppDelegate::adapterMenu() {
  auto submenu = std::make_shared<platform::Menu>();
  Sondex::INetworkController& network = controller_->network();
  const bool automatic = network.isAutoDetectEnabled();
  auto detect = item("AUTO_DETECT", [this] { detectAutomatically(); });
  detect->setState(stateOf(automatic));
  submenu->addItem(detect);
  submenu->addItem(MenuItem::separator());

  auto adapters = network.adapters();
  // Ordered by identifier, so the entries keep their places between openings whatever order the
  // network reports.
  std::stable_sort(adapters.begin(), adapters.end(),
                   [](const auto& a, const auto& b) { return a && b && a->identifier() < b->identifier(); });
  Sondex::NetworkAdapterRef current = controller_->adapter();
  for (const auto& adapter : adapters) {
    // The title below dereferences the name, so an adapter without one is left out of the menu.
    if (!adapter || !adapter->name()) continue;
    auto entry =
        std::make_shared<MenuItem>(*adapter->name(), [this](MenuItem& sender) { customAdapterSelected(sender); });
    // Carries the adapter to customAdapterSelected, which reads it back from the sender.
    entry->representedObject = adapter;
    // While detection is automatic only the AUTO_DETECT entry is ticked, even though an adapter is
    // in use.
    entry->setState(stateOf(!automatic && current && current->identifier() == adapter->identifier()));
    submenu->addItem(entry);
  }
  return submenu;
}

void AppDelegate::detectAutomatically() {
  controller_->network().setAutoDetect(true);
  // Clears the stored choice as well, so that no adapter stays on record as picked by hand.
  Settings::customAdapter.set(std::nullopt);
}

void AppDelegate::customAdapterSelected(MenuItem& sender) {
  // The pointer form of any_cast gives null instead of throwing when the item holds something
  // else. The next line tests for that first, then for an empty reference.
  const auto* adapter = std::any_cast<Sondex::NetworkAdapterRef>(&sender.representedObject);
  if (!adapter || !*adapter) return;
  Sondex::NetworkAdapterRef chosen = *adapter;
  controller_->network().selectAdapter(chosen);
  // The identifier is stored, not the adapter object, which exists only while the program runs.
  Settings::customAdapter.set(chosen->identifier());
}

void AppDelegate::copyIpAddress() {
  // Reads the setting again at the click, so an address that changed while the menu was open is
  // copied in its new form.
  if (auto address = Settings::externalIp()) platform::setPasteboardString(*address);
}

void AppDelegate::setAutoLogin(MenuItem& sender) {
  // The item still shows the state set when the menu opened, so Off means that the user wants it
  // on. toggleOverlayStart works the same way.
  controller_->autoStart().setEnabled(sender.state() == MenuItem::State::Off);
}

void AppDelegate::toggleOverlayStart(MenuItem& sender) {
  Settings::overlayOnStart.set(sender.state() == MenuItem::State::Off);
}

void AppDelegate::startHelper() { services_.helperApplication->launch(); }

// Posts the same notification as applicationWillTerminate, but at once and whatever the auto-quit
// setting says.
void AppDelegate::quitHelper() { services_.distributedNotifications->post(kTerminateHelper, std::nullopt); }

void AppDelegate::downloadHelper() { services_.helperApplication->openDownloadPage(); }

void AppDelegate::feedback() { Baselith::Support::openContactPage(); }

void AppDelegate::about() { services_.about->show(&Baselith::mainBundleInfo(), text("PRIVACY_POLICY")); }

// Saves nothing itself; the last reading and the closing of the database belong to
// applicationWillTerminate.
void AppDelegate::quit() { terminate_(); }

}  // namespace Ostravo
