#pragma once
// The application's delegate: it owns, for the whole run, the status item
// (through the status-item controller), the Controller, the widget row
// (the widget list, MenuBarController) and the status menu. It decides the
// order of start-up and quit, builds the status item's content (the
// "network" symbol alone in icon-only mode, otherwise the widget row hosted
// in one view, each widget given the controller's store), keeps it in step
// with the settings through the named notifications, redraws the row after
// every refresh as an observer of the controller, and fills the status menu
// anew each time it opens.
//
// The program's main makes one, calls applicationDidFinishLaunching() once
// its event loop runs, and applicationWillTerminate() when the loop has
// ended (after the menu's quit or a termination signal). Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Baselith/DataProvider/DataProvider.h"
#include "Hostara/MenuBar/MenuBarItemController.h"
#include "Ostravo_Pro/App/AppServices.h"
#include "Ostravo_Pro/Core/Controller.h"
#include "Ostravo_Pro/Core/Observation.h"
#include "Ostravo_Pro/MenuBar/IMenuBarController.h"
#include "Ostravo_Pro/MenuBar/MenuBarExtraView.h"
#include "platform/ui/Menu.h"

namespace Ostravo {

class AppDelegate final : public Baselith::Observer {
 public:
  // The status item's length in icon-only mode.
  static constexpr double iconOnlyLength = 32;

  // What the delegate is built from; everything left empty is the
  // application's own.
  struct Dependencies {
    Controller::Dependencies controller;
    // The widget row; the layout string's (Settings::menuBarString) when empty.
    std::shared_ptr<IMenuBarController> menuBar;
    // The windows, helper application and system-wide notifications.
    AppServices services;
    // Asks the application to end its event loop (the menu's quit);
    // QCoreApplication::quit() when empty.
    std::function<void()> terminate;
  };

  // Makes the status item, then the controller (its container's timer runs
  // from here on), then the widget row and the empty status menu.
  explicit AppDelegate(Dependencies dependencies = {});
  ~AppDelegate() override;
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // Registers for the named notifications, shows the overlay if so set and
  // the first-start dialog once, attaches the menu, refreshes once, becomes
  // an observer of the controller, builds the status item's content and
  // starts the helper application if so set.
  void applicationDidFinishLaunching();
  // Removes the registrations, tells the helper application to quit if so
  // set, reads the interfaces a last time, saves the traffic history and
  // closes it. Runs once; later calls do nothing.
  void applicationWillTerminate();

  // Observer: the row redraws from the store (nothing in icon-only mode),
  // and the status item's texts follow.
  void update() override;
  // Gives the status item the row's texts (none in icon-only mode); the
  // panel hears of them only when they changed.
  void updateTexts();

  // Named-notification handlers.
  void initView();         // "ModeChanged": rebuilds the status item's content
  void viewAdjusted();     // "MenuBarLayoutChange": re-places the widget views
  void refresh();          // "Refresh": redraws the row
  void intervalChanged();  // "IntervalChanged": the container takes the new interval

  // Empties the status menu and fills it with the state of this moment.
  void menuWillOpen();

  // Menu actions.
  void open();
  void toggleOverlay();
  void detectAutomatically();
  void customAdapterSelected(platform::MenuItem& sender);
  void copyIpAddress();
  void setAutoLogin(platform::MenuItem& sender);
  void toggleOverlayStart(platform::MenuItem& sender);
  void startHelper();
  void quitHelper();
  void downloadHelper();
  void feedback();
  void about();
  void quit();

  const std::shared_ptr<Controller>& controller() const { return controller_; }
  // The widget list of the status item.
  IMenuBarController& menuBar() const { return *menuBar_; }
  Hostara::MenuBarItemController& menuBarController() const { return *menuBarController_; }
  const std::shared_ptr<platform::Menu>& menu() const { return menu_; }
  // The host of the widget row; null in icon-only mode and before the first build.
  MenuBarExtraView* view() const { return view_.get(); }

 private:
  // Adds the widget list's views to the host, side by side from x = 0.
  void placeWidgets();
  void releaseView();
  void showOverlay();
  void showFirstStart();
  platform::MenuItemRef publicAddressItem();
  platform::MenuItemRef helperItem();
  std::shared_ptr<platform::Menu> adapterMenu();
  platform::MenuItemRef item(const char* titleKey, std::function<void()> action, std::string key = {});

  AppServices services_;
  std::function<void()> terminate_;
  std::unique_ptr<Hostara::MenuBarItemController> menuBarController_;
  std::shared_ptr<Controller> controller_;
  std::shared_ptr<IMenuBarController> menuBar_;
  NotificationRegistrations registrations_;
  std::unique_ptr<MenuBarExtraView> view_;
  std::shared_ptr<platform::Menu> menu_;
  bool launched_ = false;
  bool terminated_ = false;
};

}  // namespace Ostravo
