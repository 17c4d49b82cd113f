/*
 * Covers menus, views inside menu items, scenes built by name, and view controllers shown in
 * windows. A menu keeps its own list of items, and qmenu() gives the Qt menu that mirrors it, so
 * the tests look at both sides. Scene factories go into a table shared by the whole process, which
 * the fixture empties after each test. A controller's view is loaded when it is first asked for,
 * and a window then takes over the controller together with that view.
 */
#include <gmock/gmock.h>

#include <QAction>
#include <QMenu>
#include <QPalette>
#include <string>

#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ui/Printers.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace platform;

class MenuWindowTest : public testing::Test {
 protected:
  // Qt permits no widget before its application object exists, so it is asked for ahead of each
  // test body.
  void SetUp() override { testing_support::qtApplication(); }
  // Without this the scenes registered by one test would still be found by the next.
  void TearDown() override { Storyboard::clear(); }
};

TEST_F(MenuWindowTest, MenuItemsBuildTheQMenuAndRunTheirActions) {
  Menu menu("Status");
  int ran = 0;
  auto open = menu.addItem(
      "Open", [&](MenuItem&) { ++ran; }, "Ctrl+O");
  open->setTag(7);
  menu.addItem(MenuItem::separator());
  auto hidden = menu.addItem("Hidden", [](MenuItem&) {});
  hidden->setHidden(true);
  auto off = menu.addItem("No action", nullptr);
  auto sub = std::make_shared<Menu>();
  sub->addItem("Inner", [](MenuItem&) {});
  auto more = menu.addItem("More", nullptr);
  more->setSubmenu(sub);
  more->setState(MenuItem::State::On);

  QMenu* q = menu.qmenu();
  QList<QAction*> actions = q->actions();
  // Five items give four actions, so positions differ after the hidden one: "No action" is item 3
  // in the menu but action 2 in the QMenu.
  ASSERT_EQ(actions.size(), 4);  // the hidden item is left out
  EXPECT_EQ(actions[0]->text(), "Open");
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_FALSE(actions[2]->isEnabled());  // nothing to run
  // "More" has no action of its own either; its submenu is what it offers.
  EXPECT_TRUE(actions[3]->menu());
  EXPECT_TRUE(actions[3]->isChecked());
  actions[0]->trigger();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(menu.itemWithTag(7), open);
  EXPECT_EQ(menu.indexOf(off.get()), 3);
  open->setTitle("Open window");
  // The QMenu is asked for again after the change, instead of relying on the list of actions taken
  // earlier.
  EXPECT_EQ(menu.qmenu()->actions()[0]->text(), "Open window");
  menu.removeItem(open.get());
  // The hidden item still counts: 5 - 1 = 4. The removed item lives on through the test's shared
  // pointer and no longer names a menu.
  EXPECT_EQ(menu.numberOfItems(), 4);
  EXPECT_EQ(open->menu(), nullptr);
}

TEST_F(MenuWindowTest, AnOpeningMenuTakesTheApplicationsAppearanceAsItsSubmenusDo) {
  auto sub = std::make_shared<Menu>();
  sub->addItem("Inner", [](MenuItem&) {});
  Menu menu("Status");
  menu.addItem("Open", [](MenuItem&) {});
  menu.addItem("More", nullptr)->setSubmenu(sub);
  for (const char* appearance : {"Dark", "Light"}) {
    testing_support::ScopedAppearance scoped(appearance);
    const bool dark = std::string(appearance) == "Dark";
    for (Menu* m : {&menu, sub.get()}) {
      QMenu* q = m->qmenu();
      // Sent by hand, this signal does what opening the menu would do, without a popup on the
      // screen. The submenu gets its own signal, as it has a palette of its own.
      emit q->aboutToShow();
      EXPECT_EQ(q->palette().color(QPalette::Window).lightness() < 128, dark) << appearance;
      EXPECT_EQ(q->palette().color(QPalette::WindowText).lightness() >= 128, dark) << appearance;
    }
  }
}

TEST_F(MenuWindowTest, CustomViewsKnowTheirItemAndItsHighlight) {
  Menu menu;
  auto item = std::make_shared<MenuItem>("Custom");
  auto* view = new View(Rect::make(0, 0, 100, 20));
  auto* inner = new View(Rect::make(0, 0, 10, 10));
  view->addSubview(inner);
  item->setView(view);
  menu.addItem(item);
  menu.qmenu();
  // The item was given only the outer view, so the answer for the inner one has to come by way of
  // its superview.
  EXPECT_EQ(inner->enclosingMenuItem(), item.get());
  EXPECT_FALSE(item->isHighlighted());
  item->setHighlighted(true);
  EXPECT_TRUE(item->isHighlighted());
  View loose;
  EXPECT_EQ(loose.enclosingMenuItem(), nullptr);
}

// The name tells which factory made a controller, and the counter shows how often its view was
// loaded.
class NamedController : public ViewController {
 public:
  explicit NamedController(std::string n) : name(std::move(n)) {}
  std::string name;
  int loads = 0;
  void viewDidLoad() override { ++loads; }
};

TEST_F(MenuWindowTest, ScenesAreBuiltByStoryboardAndIdentifier) {
  Storyboard::registerScene("Main", "Overview", [] { return std::make_unique<NamedController>("overview"); });
  Storyboard::registerScene("Main", "Settings", [] { return std::make_unique<NamedController>("settings"); });
  Storyboard::registerScene("Main", "Window",
                            [] { return std::make_unique<WindowController>(std::make_unique<Window>()); });
  auto first = Storyboard::instantiateInitialController("Main");
  // Once the type is confirmed here, the unchecked cast below is valid; a null or another type
  // ends the test first.
  ASSERT_TRUE(dynamic_cast<NamedController*>(first.get()));
  EXPECT_EQ(static_cast<NamedController*>(first.get())->name, "overview");
  auto settings = Storyboard::instantiateController("Main", "Settings");
  EXPECT_EQ(static_cast<NamedController*>(settings.get())->name, "settings");
  auto again = Storyboard::instantiateController("Main", "Settings");
  EXPECT_NE(again.get(), settings.get());  // a new controller every time
  testing_support::LogCapture log;
  EXPECT_FALSE(Storyboard::instantiateController("Main", "Missing"));
  EXPECT_FALSE(Storyboard::instantiateInitialController("Nope"));
  EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(MenuWindowTest, ViewControllersLoadOnceAndWindowsHostThem) {
  auto controller = std::make_unique<NamedController>("c");
  // Ownership moves to the window below, so this plain pointer is what the test keeps for looking
  // at the controller.
  NamedController* raw = controller.get();
  EXPECT_FALSE(raw->isViewLoaded());
  // The first call loads the view; the second returns the same one, and the counter stays at 1.
  View* v = raw->view();
  EXPECT_EQ(raw->view(), v);
  EXPECT_EQ(raw->loads, 1);
  Window window(Rect::make(0, 0, 300, 200));
  window.setContentViewController(std::move(controller));
  EXPECT_EQ(window.contentView(), v);
  window.setContentSize({320, 240});
  EXPECT_EQ(v->frame(), Rect::make(0, 0, 320, 240));
  window.setTitle("Ostravo");
  EXPECT_EQ(window.windowTitle(), "Ostravo");
  // The frame is the content and the title bar the window manager adds.
  EXPECT_EQ(window.frame().height(), window.contentRect().height() + window.titlebarHeight());
  window.setAppearance("Dark");
  // The view has no appearance set on it, so it answers with its window's.
  EXPECT_EQ(v->effectiveAppearance(), "Dark");
}

}  // namespace
