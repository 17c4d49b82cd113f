#pragma once
// The main window: a split view with the sidebar on the left and the
// content pane on the right, which shows one page at a time.
//
// - The sidebar lists two groups: "Overview" (overview, processes unless
//   per-process traffic is switched off, connections) and "Traffic" (the
//   traffic overview and five periods). Choosing an entry shows its page and
//   the window's title becomes the entry's title. The sidebar always marks
//   the page shown; when the shown page's entry disappears (the processes
//   entry, on "DidChangeProcessSettings"), the overview is shown.
// - The overview, processes, connections and traffic-overview pages are made
//   once per window and kept; a period page is made anew on every choice
//   and goes when another page replaces it.
// - Every swap tells the old page it disappears and the new one it appears
//   (while the window is on screen); closing the window tells the page shown
//   that it disappears. Pages observe the controller only in between.
// - The window's frame is kept under the one autosave name "MainWindow".
//   MainWindow releases the window (and every page) on the turn of the loop
//   after its close event has returned; opening it again makes a new one.
// Main thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Hostara/SideBar/SideBar.h"
#include "Ostravo_Pro/Core/Observation.h"
#include "Ostravo_Pro/Windows/Page.h"
#include "Ostravo_Pro/Windows/TrafficPeriods.h"
#include "Ostravo_Pro/Windows/WindowInterfaces.h"
#include "platform/ui/Window.h"

class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ostravo {

class IController;

namespace MainWindowNotifications {
// Asks for the settings window (the sidebar's settings button posts it).
inline constexpr const char* didClickPreferences = "DidClickPreferences";
}  // namespace MainWindowNotifications

class SideBarDelegate {
 public:
  virtual ~SideBarDelegate() = default;
  // The user chose the entry with this title.
  virtual void didSelect(const std::string& title) = 0;
};

// The sidebar: an outline of the groups (group rows cannot be chosen).
class SideBarViewController final : public platform::ViewController, public IControllable {
 public:
  static constexpr double rowHeight = 36;

  ~SideBarViewController() override;
  std::vector<Hostara::SideBarGroupRef> groups;
  // Not owned: the split view controller, which owns this sidebar.
  SideBarDelegate* delegate = nullptr;
  QPointer<QTreeWidget> outlineView;

  void setController(std::shared_ptr<IController> controller) override { controller_ = std::move(controller); }
  void loadView() override;
  void viewDidLoad() override;
  // Follows "DidChangeProcessSettings" while shown.
  void viewWillAppear() override;
  void viewWillDisappear() override;

  // Rebuilds the groups and the outline. The entry of the page shown stays
  // marked; when it is gone, the overview entry is chosen (as by a click).
  void initSideBar();
  // As a click on the entry: the delegate hears of it, then it is marked.
  // False when no entry has that title.
  bool select(const std::string& title);
  // Marks the entry without asking the delegate.
  bool mark(const std::string& title);
  // The title of the marked entry, or empty.
  std::string markedTitle() const;
  // Every entry's title, in order.
  std::vector<std::string> entryTitles() const;
  // Posts "DidClickPreferences".
  void preferencesClicked();

 private:
  QTreeWidgetItem* itemWithTitle(const std::string& title) const;
  void selectionChanged();

  std::shared_ptr<IController> controller_;
  NotificationRegistrations observations_;
  bool marking_ = false;
};

// The content pane: holds the page shown, in a scroll area. A page fills
// the pane; where the pane is smaller than the page's minimum size (its
// view's QWidget minimum), the page keeps that size and scrolls.
class ContentViewController final : public platform::ViewController {
 public:
  void loadView() override;
  // Replaces the page shown (the appearance calls reach both pages while
  // the pane is on screen).
  void show(std::shared_ptr<platform::ViewController> page);
  const std::shared_ptr<platform::ViewController>& currentViewController() const { return current_; }
  platform::View* content() { return view(); }

  void viewWillAppear() override;
  void viewDidAppear() override;
  void viewWillDisappear() override;
  void viewDidDisappear() override;
  bool isOnScreen() const { return onScreen_; }

 private:
  std::shared_ptr<platform::ViewController> current_;
  bool onScreen_ = false;
  QPointer<QScrollArea> scroll_;
};

class SplitViewController final : public platform::ViewController, public IControllable, public SideBarDelegate {
 public:
  static constexpr double sideBarWidth = 210;

  SplitViewController();
  ~SplitViewController() override;

  void setController(std::shared_ptr<IController> controller) override { controller_ = std::move(controller); }
  const std::shared_ptr<IController>& controller() const { return controller_; }
  SideBarViewController& sideBar() { return *sideBar_; }
  ContentViewController& contentPane() { return *content_; }
  // Pages made so far (overview, processes, connections, traffic overview),
  // each with its storyboard name.
  using CachedPage = std::pair<std::string, std::shared_ptr<platform::ViewController>>;
  const std::vector<CachedPage>& viewControllers() const { return cache_; }
  // The title of the window this split view sits in, or of the last page shown.
  const std::string& windowTitle() const { return windowTitle_; }

  void loadView() override;
  void viewWillAppear() override;
  // The first appearance shows the overview.
  void viewDidAppear() override;
  void viewWillDisappear() override;
  void viewDidDisappear() override;

  // SideBarDelegate: switches to the page of that title (no change for a
  // title of no page).
  void didSelect(const std::string& title) override;

  // The cached page of that storyboard, or a newly made one.
  std::shared_ptr<platform::ViewController> pageController(const std::string& storyboard);
  void showPage(const std::shared_ptr<platform::ViewController>& page);
  void showTrafficPage(TrafficDataMode mode, const std::string& title);

 private:
  std::unique_ptr<SideBarViewController> sideBar_;
  std::unique_ptr<ContentViewController> content_;
  std::vector<CachedPage> cache_;
  std::shared_ptr<IController> controller_;
  std::string windowTitle_;
};

// The main window's controller: the window, its split view, the settings
// request and the helper's update check.
//
// When the helper program is installed as the window is made, the update
// check runs once, 0.4 s later (Auxilo::SentrelAgent::checkForUpdate): a
// newer published version puts a sheet on the window ("UPDATE_AVAILABLE",
// the version only as SentrelAgent::displayableVersion gives it, put in the
// text literally, never used as a format) whose "YES" opens the download
// page; a failed check or no update shows nothing. A window gone before the
// answer shows nothing.
class WindowController final : public platform::WindowController {
 public:
  static constexpr const char* frameAutosaveName = "MainWindow";
  static constexpr double helperCheckDelay = 0.4;

  // The settings window it opens; without one, asking for it says that it
  // is not available.
  explicit WindowController(std::shared_ptr<ISettingsWindow> settings = nullptr);
  ~WindowController() override;
  void setController(std::shared_ptr<IController> controller);
  SplitViewController* splitViewController() const;
  // "DidClickPreferences": opens the settings window for this window's
  // controller, or brings it to the front.
  void showSettings();
  // The helper's update check (at most once per window controller).
  void checkHelperVersion();
  bool hasCheckedHelperVersion() const { return hasCheckedHelperVersion_; }
  // The sheet's information text for a published version.
  static std::string helperUpdateInformation(const std::string& serverVersion);

 private:
  NotificationRegistrations observations_;
  std::shared_ptr<ISettingsWindow> settings_;
  bool hasCheckedHelperVersion_ = false;
  // Dropped with the controller, so late answers find it gone.
  std::shared_ptr<WindowController*> self_ = std::make_shared<WindowController*>(this);
};

// The application delegate's side: opens the window (made when there is
// none), or brings it to the front.
class MainWindow final : public IMainWindow {
 public:
  // The settings window that its settings button opens (none: not available).
  explicit MainWindow(std::shared_ptr<ISettingsWindow> settings = nullptr) : settings_(std::move(settings)) {}
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  void open(const std::shared_ptr<IController>& controller) override;
  // The window open now, or null.
  WindowController* windowController() const { return windowController_.get(); }

 private:
  std::unique_ptr<WindowController> windowController_;
  std::shared_ptr<ISettingsWindow> settings_;
};

// The localized titles of the sidebar entries, as the page table uses them.
struct PageTitles {
  static std::string overview();
  static std::string processes();
  static std::string connections();
  static std::string trafficOverview();
};

}  // namespace Ostravo
