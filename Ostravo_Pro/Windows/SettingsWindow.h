#pragma once
// The settings window: a fixed-size window with a toolbar of three
// exclusive items ("general", "menuBar", "helper") above the page shown.
//
// - Each page is the initial scene of its own storyboard in the scene
//   registry ("GeneralSettings", "MenuBarSettings", "HelperSettings") and is
//   made anew every time its item is chosen, also when it is shown already,
//   so a page always shows the current settings. The general and the
//   layout page get the controller (and the layout page the status item's
//   widget row); the helper page gets neither. A storyboard that is not
//   registered, or whose scene is of another class, leaves the page shown
//   as it is.
// - Every appearance of the window chooses "general" and makes a fresh
//   general page. A page hears of its view entering and leaving the window
//   (viewWillAppear ... viewDidDisappear) on every switch and when the
//   window closes.
// - SettingsWindow is the application's side: it makes the window from the
//   storyboard "Settings" when there is none, brings it to the front when
//   it is open, and releases it on the turn of the loop after it closed.
//
// Main thread only.

#include <QPointer>
#include <QToolBar>
#include <memory>
#include <string>
#include <vector>

#include "Ostravo_Pro/Windows/MainWindow.h"
#include "Ostravo_Pro/Windows/Page.h"
#include "Ostravo_Pro/Windows/WindowInterfaces.h"
#include "platform/ui/Window.h"

class QAction;

namespace Ostravo {

class IMenuBarController;

// A page that edits the status item's widget row takes it besides the controller.
class IMenuBarEditor {
 public:
  virtual ~IMenuBarEditor() = default;
  virtual void setMenuBar(std::shared_ptr<IMenuBarController> menuBar) = 0;
};

namespace SettingsScenes {
inline constexpr const char* settings = "Settings";
inline constexpr const char* general = "GeneralSettings";
inline constexpr const char* menuBar = "MenuBarSettings";
inline constexpr const char* helper = "HelperSettings";
// The widget editor sheets: scenes "singleLine", "doubleLine", "historyGraph".
inline constexpr const char* popups = "Popups";

// Registers the window, the general and the layout page and the editor
// sheets (a scene already registered is left as it is). The helper page is
// registered by its own code.
void registerScenes();
}  // namespace SettingsScenes

class SettingsViewController final : public platform::ViewController, public IControllable, public IMenuBarEditor {
 public:
  static constexpr double toolbarHeight = 56;

  const std::string identifierGeneral = "general";
  const std::string identifierMenuBar = "menuBar";
  const std::string identifierHelper = "helper";

  SettingsViewController();
  ~SettingsViewController() override;

  void setController(std::shared_ptr<IController> controller) override { controller_ = std::move(controller); }
  void setMenuBar(std::shared_ptr<IMenuBarController> menuBar) override { menuBar_ = std::move(menuBar); }
  const std::shared_ptr<IController>& controller() const { return controller_; }

  void loadView() override;
  // Sets the toolbar up (its items' action, "general" chosen), then shows a
  // fresh general page.
  void viewWillAppear() override;
  void viewDidAppear() override;
  void viewWillDisappear() override;
  void viewDidDisappear() override;

  // The action of every toolbar item: shows the page of the identifier;
  // any other identifier changes nothing.
  void selected(const std::string& identifier);
  // The identifiers of the toolbar's items in order, spaces left out.
  std::vector<std::string> selectableIdentifiers() const;
  // The identifier of the chosen toolbar item (empty when none).
  std::string selectedIdentifier() const;
  QToolBar* toolbar() const { return toolbar_; }
  // The page shown now, or null.
  const std::shared_ptr<platform::ViewController>& currentViewController() const;

 private:
  void setupToolbar();
  void showPage(const std::string& identifier);
  QAction* action(const std::string& identifier) const;

  std::unique_ptr<ContentViewController> pane_;
  QPointer<QToolBar> toolbar_;
  std::shared_ptr<IController> controller_;
  std::shared_ptr<IMenuBarController> menuBar_;
};

// The settings window's controller: the window, not resizable, with the
// settings view as its content, centred the first time and then where the
// user left it (its place is kept under its frame autosave name).
class SettingsWindowController final : public platform::WindowController {
 public:
  static constexpr const char* frameAutosaveName = "SettingsWindow";

  SettingsWindowController();
  ~SettingsWindowController() override;
  SettingsViewController* settingsViewController() const;
};

// The program's settings window (see the file comment).
class SettingsWindow final : public ISettingsWindow {
 public:
  SettingsWindow() = default;
  ~SettingsWindow() override;
  SettingsWindow(const SettingsWindow&) = delete;
  SettingsWindow& operator=(const SettingsWindow&) = delete;

  void open(const std::shared_ptr<IController>& controller) override;
  void setMenuBar(std::shared_ptr<IMenuBarController> menuBar) override { menuBar_ = std::move(menuBar); }
  // The window open now, or null.
  SettingsWindowController* windowController() const { return windowController_.get(); }

 private:
  std::unique_ptr<SettingsWindowController> windowController_;
  std::shared_ptr<IMenuBarController> menuBar_;
};

}  // namespace Ostravo
