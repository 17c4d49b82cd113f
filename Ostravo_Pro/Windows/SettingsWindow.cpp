/*
 * Makes the settings window, its toolbar and the pages under it from scenes in the storyboard
 * registry. SettingsWindow::open registers the scenes, makes the window controller, hands the
 * controller and the menu bar to its content and only then brings the window up. On appearing, the
 * content view wires the toolbar and shows a general page; after that each triggered item leads
 * through selected() to showPage(), which makes a new page and gives it to the pane. The
 * identifier stored in an action's data ties toolbar items to pages.
 */
#include "Ostravo_Pro/Windows/SettingsWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QToolBar>
#include <QToolButton>

#include "Baselith/Foundation/Images.h"
#include "Ostravo_Pro/Core/Controller.h"
#include "Ostravo_Pro/Windows/GeneralSettingsViewController.h"
#include "Ostravo_Pro/Windows/MenuBarSettingsViewController.h"
#include "Ostravo_Pro/Windows/WidgetEditorSheets.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/HostingView.h"
#include "platform/ui/ImageRendering.h"

namespace Ostravo {
namespace {

using platform::Rect;

constexpr const char* kCategory = "Ostravo/settings";
constexpr double kWidth = 600;
constexpr double kPageHeight = 500;

QString localized(const char* key) { return QString::fromStdString(platform::mainBundle().localizedString(key)); }

// The picture is rendered at scale 2 and the pixmap is told the same ratio, so Qt treats it as 22
// points wide and not as twice that. A symbol that is not found gives an empty icon, and the item
// keeps its title.
QIcon symbolIcon(const char* name) {
  platform::ImageRef image = Baselith::Images::symbol(name);
  if (!image) return {};
  QPixmap pixmap = QPixmap::fromImage(platform::renderImage(*image, {22, 22}, 2, platform::Color::rgb255(90, 90, 96)));
  pixmap.setDevicePixelRatio(2);
  return QIcon(pixmap);
}

// The toolbar's page buttons from the keyboard: Tab reaches them, Left and
// Right choose the page before or after the one chosen and move the focus
// along, Space chooses the focused one (as a button does).
class PageKeys final : public QObject {
 public:
  // The toolbar is the parent and deletes this filter with itself, so toolbar_ needs no guard.
  explicit PageKeys(QToolBar* toolbar) : QObject(toolbar), toolbar_(toolbar) {}

  // Call it once the items are in the toolbar: a button added later would get neither the focus
  // policy nor the filter.
  void attach() {
    for (QAction* item : toolbar_->actions()) {
      if (QWidget* button = toolbar_->widgetForAction(item)) {
        button->setFocusPolicy(Qt::TabFocus);
        button->installEventFilter(this);
      }
    }
  }

 protected:
  // Returning false passes the event on to the button, which is how Space and Tab keep their usual
  // effect; returning true ends it here.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right) return false;
    const QList<QAction*> items = toolbar_->actions();
    qsizetype at = -1;
    for (qsizetype i = 0; i < items.size(); ++i)
      if (toolbar_->widgetForAction(items[i]) == watched) at = i;
    if (at < 0) return false;
    const qsizetype next = at + (key == Qt::Key_Right ? 1 : -1);
    // At either end the key is swallowed and nothing wraps around. With three items and the focus
    // on the second (at = 1), Right goes to index 2 and Left to 0; a further Right at 2 gives 3
    // and stops here.
    if (next < 0 || next >= items.size()) return true;
    // trigger() works like a click: it checks the action and emits triggered, so the page changes
    // before the focus moves along.
    items[next]->trigger();
    if (QWidget* button = toolbar_->widgetForAction(items[next])) button->setFocus(Qt::TabFocusReason);
    return true;
  }

 private:
  QToolBar* toolbar_;
};

// The initial scene of the storyboard as a T; null when there is none or it
// is of another class (the page shown then stays).
template <class T>
std::shared_ptr<T> makePage(const char* storyboard) {
  if (!platform::Storyboard::hasStoryboard(storyboard)) return nullptr;
  return std::shared_ptr<T>(platform::Storyboard::instantiateInitialControllerAs<T>(storyboard));
}

template <class T>
void registerScene(const char* storyboard, const char* identifier, bool initial) {
  // Makes registerScenes() repeatable, which it must be, as SettingsWindow::open calls it for
  // every window it makes.
  if (platform::Storyboard::hasScene(storyboard, identifier)) return;
  platform::Storyboard::registerScene(
      storyboard, identifier, [] { return std::make_unique<T>(); }, initial);
}

}  // namespace

void SettingsScenes::registerScenes() {
  registerScene<SettingsWindowController>(settings, settings, true);
  platform::Storyboard::registerSingleScene<GeneralSettingsViewController>(general);
  platform::Storyboard::registerSingleScene<MenuBarSettingsViewController>(menuBar);
  // The sheets share one storyboard and none is its initial scene, so they have to be asked for by
  // identifier.
  registerScene<SingleLineViewController>(popups, "singleLine", false);
  registerScene<DoubleLineViewController>(popups, "doubleLine", false);
  registerScene<HistoryGraphViewController>(popups, "historyGraph", false);
}

// ---- The settings view ----

SettingsViewController::SettingsViewController() : pane_(std::make_unique<ContentViewController>()) {}

SettingsViewController::~SettingsViewController() = default;

void SettingsViewController::loadView() {
  // The toolbar's strip comes on top of the page's height: 56 + 500 = 556 points, the same sum the
  // window is made with.
  auto* root = new platform::FlippedView(Rect::make(0, 0, kWidth, toolbarHeight + kPageHeight));
  root->setWantsLayer(true);
  root->layer()->setBackgroundColor(platform::Color::system("windowBackgroundColor"));
  setView(root);
  toolbar_ = new QToolBar;
  toolbar_->setObjectName(QStringLiteral("settingsToolbar"));
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  toolbar_->setIconSize(QSize(22, 22));
  auto* group = new QActionGroup(toolbar_);
  group->setExclusive(true);
  struct Item {
    // Points at the controller's own identifier members, so toolbar items and showPage() compare
    // the same strings.
    const std::string* identifier;
    const char* title;
    const char* symbol;
  };
  for (const Item& item : {Item{&identifierGeneral, "GENERAL", "list.bullet.rectangle"},
                           Item{&identifierMenuBar, "MENU_BAR", "rectangle.connected.to.line.below"},
                           Item{&identifierHelper, "HELPER", "cpu"}}) {
    QAction* action = toolbar_->addAction(symbolIcon(item.symbol), localized(item.title));
    action->setObjectName(QString::fromStdString(*item.identifier));
    // The data is the key that setupToolbar(), action() and selectedIdentifier() read back; the
    // visible title is localized and could not serve as one.
    action->setData(QString::fromStdString(*item.identifier));
    action->setCheckable(true);
    group->addAction(action);
  }
  (new PageKeys(toolbar_))->attach();
  platform::addConstrainedSubview(*root, new platform::HostingView(toolbar_),
                                  {.top = 0, .leading = 0, .trailing = 0, .height = toolbarHeight});
  platform::addConstrainedSubview(*root, pane_->view(),
                                  {.top = toolbarHeight, .leading = 0, .bottom = 0, .trailing = 0});
}

void SettingsViewController::setupToolbar() {
  if (!toolbar_) return;
  for (QAction* item : toolbar_->actions()) {
    // This runs on every appearance. Without dropping the earlier connection, a second appearance
    // would make each click build its page twice.
    QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
    const std::string identifier = item->data().toString().toStdString();
    QObject::connect(item, &QAction::triggered, toolbar_, [this, identifier] { selected(identifier); });
  }
  // setChecked() does not emit triggered, so this only marks the item; viewWillAppear() shows the
  // page itself.
  if (QAction* general = action(identifierGeneral)) general->setChecked(true);
}

// The order counts: the view has to exist before its toolbar is set up, and the new page is in the
// pane before the pane is told that it appears.
void SettingsViewController::viewWillAppear() {
  view();
  setupToolbar();
  showPage(identifierGeneral);
  pane_->viewWillAppear();
}

void SettingsViewController::viewDidAppear() { pane_->viewDidAppear(); }
void SettingsViewController::viewWillDisappear() { pane_->viewWillDisappear(); }
void SettingsViewController::viewDidDisappear() { pane_->viewDidDisappear(); }

void SettingsViewController::selected(const std::string& identifier) {
  for (const std::string* known : {&identifierGeneral, &identifierMenuBar, &identifierHelper}) {
    if (identifier == *known) {
      showPage(identifier);
      return;
    }
  }
}

// A page gets its controller, and the menu bar page also its menu bar, before the pane shows it,
// so it never comes up without them. The typed pointers last just long enough for these calls.
void SettingsViewController::showPage(const std::string& identifier) {
  std::shared_ptr<platform::ViewController> page;
  if (identifier == identifierGeneral) {
    auto general = makePage<GeneralSettingsViewController>(SettingsScenes::general);
    if (general) general->setController(controller_);
    page = general;
  } else if (identifier == identifierMenuBar) {
    auto editor = makePage<MenuBarSettingsViewController>(SettingsScenes::menuBar);
    if (editor) {
      editor->setController(controller_);
      editor->setMenuBar(menuBar_);
    }
    page = editor;
  } else if (identifier == identifierHelper) {
    // The helper page takes neither the controller nor the row.
    page = makePage<platform::ViewController>(SettingsScenes::helper);
  }
  // With no page made, the pane is left untouched and keeps what it shows.
  if (!page) return;
  pane_->view();
  pane_->show(std::move(page));
}

std::vector<std::string> SettingsViewController::selectableIdentifiers() const {
  std::vector<std::string> identifiers;
  if (!toolbar_) return identifiers;
  for (QAction* item : toolbar_->actions()) {
    if (item->isSeparator()) continue;
    identifiers.push_back(item->data().toString().toStdString());
  }
  return identifiers;
}

std::string SettingsViewController::selectedIdentifier() const {
  if (!toolbar_) return {};
  for (QAction* item : toolbar_->actions()) {
    if (item->isChecked()) return item->data().toString().toStdString();
  }
  return {};
}

// Null before the view is loaded as well as for an unknown identifier; callers must check.
QAction* SettingsViewController::action(const std::string& identifier) const {
  if (!toolbar_) return nullptr;
  for (QAction* item : toolbar_->actions()) {
    if (item->data().toString().toStdString() == identifier) return item;
  }
  return nullptr;
}

const std::shared_ptr<platform::ViewController>& SettingsViewController::currentViewController() const {
  return pane_->currentViewController();
}

// ---- The window ----

SettingsWindowController::SettingsWindowController() {
  auto window = std::make_unique<platform::Window>(
      Rect::make(0, 0, kWidth, SettingsViewController::toolbarHeight + kPageHeight),
      platform::Window::Titled | platform::Window::Closable | platform::Window::Miniaturizable);
  window->setObjectName(QStringLiteral("settingsWindow"));
  window->setTitle(localized("SETTINGS_TITLE").toStdString());
  window->setContentViewController(std::make_unique<SettingsViewController>());
  // Centred on first use; where it was left every other time.
  window->center();
  // Comes after center() so that a remembered place wins over the centred one.
  window->setFrameAutosaveName(frameAutosaveName);
  setWindow(std::move(window));
}

SettingsWindowController::~SettingsWindowController() = default;

SettingsViewController* SettingsWindowController::settingsViewController() const {
  // Null when the window's content is of another class, which open() checks for.
  return dynamic_cast<SettingsViewController*>(contentViewController());
}

SettingsWindow::~SettingsWindow() = default;

// While a window is open it is just brought forward, and the controller passed is not looked at.
// The menu bar is likewise read only when a window is made, so setMenuBar() has to come before
// open().
void SettingsWindow::open(const std::shared_ptr<IController>& controller) {
  if (windowController_) {
    windowController_->window()->makeKeyAndOrderFront();
    return;
  }
  SettingsScenes::registerScenes();
  auto made = platform::Storyboard::instantiateInitialControllerAs<SettingsWindowController>(SettingsScenes::settings);
  if (!made || !made->window()) {
    platform::logError(kCategory, "The settings window could not be made");
    return;
  }
  // Stored only after the check above: a failed attempt leaves the member null, and the next
  // open() tries again.
  windowController_ = std::move(made);
  if (SettingsViewController* content = windowController_->settingsViewController()) {
    // Must precede makeKeyAndOrderFront(): the first page is made when the view appears and takes
    // the controller and menu bar as they are then.
    content->setController(controller);
    content->setMenuBar(menuBar_);
  }
  // The closing window leaves at once (the next open makes a new one) but is
  // released on the next turn of the loop: its close event is still running.
  windowController_->window()->onWillClose = [this] {
    // Moving out empties windowController_ at once. The posted lambda holds a copy of the shared
    // pointer, so the window controller outlives this callback and goes when the lambda is
    // destroyed.
    std::shared_ptr<SettingsWindowController> closing(std::move(windowController_));
    platform::mainRunLoop().post([closing] {});
  };
  windowController_->window()->makeKeyAndOrderFront();
}

}  // namespace Ostravo
