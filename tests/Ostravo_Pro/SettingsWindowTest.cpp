// The settings window on the offscreen platform with a real controller on
// scripted parts: the toolbar and its pages, the general page's controls
// (stored value -> control, control -> setting and notifications in order),
// the layout editor's drag logic as sequences of moves (preview order and
// stored layout string), palette drops, removal by dragging out, and the
// widget editor sheets.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Ostravo_Pro/Core/Observation.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/MenuBar/GraphWidgets.h"
#include "Ostravo_Pro/MenuBar/MenuBarController.h"
#include "Ostravo_Pro/MenuBar/TextWidgets.h"
#include "Ostravo_Pro/Windows/GeneralSettingsViewController.h"
#include "Ostravo_Pro/Windows/MainWindow.h"
#include "Ostravo_Pro/Windows/MenuBarSettingsViewController.h"
#include "Ostravo_Pro/Windows/SettingsWindow.h"
#include "platform/core/UserDefaults.h"
#include "tests/Ostravo_Pro/AppFixture.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace Ostravo;
using Names = NotificationNames;

// Every named notification of the settings, in the order posted.
class NotificationLog {
 public:
  NotificationLog() {
    for (const char* name : {Names::refresh, Names::intervalChanged, Names::modeChanged, Names::menuBarLayoutChange,
                             Names::didChangeProcessSettings}) {
      registrations_.observe(name, [this, name] { posted.push_back(name); });
    }
  }
  std::vector<std::string> posted;

 private:
  NotificationRegistrations registrations_;
};

// A page under the helper page's name: it tells whether it was handed a controller.
class HelperPageProbe final : public platform::ViewController, public IControllable {
 public:
  void setController(std::shared_ptr<IController>) override { handed = true; }
  bool handed = false;
};

class SettingsWindowTest : public testing_support::AppFixture {
 protected:
  SettingsWindowTest() {
    testing_support::qtApplication();
    controller();
    SettingsScenes::registerScenes();
  }
  ~SettingsWindowTest() override {
    editor_.reset();
    general_.reset();
    time_.loop().runPending();
  }

  GeneralSettingsViewController& general() {
    general_ = std::make_unique<GeneralSettingsViewController>();
    general_->setController(controller_);
    general_->viewWillAppear();
    return *general_;
  }

  // The layout editor on the row of the layout string, as shown.
  MenuBarSettingsViewController& editor(const std::string& layout) {
    menuBar_ = std::make_shared<MenuBarController>(layout);
    editor_ = std::make_unique<MenuBarSettingsViewController>();
    editor_->setController(controller_);
    editor_->setMenuBar(menuBar_);
    editor_->view()->setFrame(platform::Rect::make(0, 0, 600, 420));
    editor_->viewWillAppear();
    return *editor_;
  }

  // The preview's copies in order, as layout entries.
  std::string previewLayout() const {
    std::string out;
    CollectionView& preview = *editor_->collectionView;
    for (std::size_t i = 0; i < preview.numberOfItems(); ++i) {
      const auto& shown = preview.item(i)->contentView()->subviews();
      if (i) out += ";";
      out += shown.empty() ? "?" : dynamic_cast<IMenuBarWidget*>(shown.front())->serialize();
    }
    return out;
  }

  std::unique_ptr<GeneralSettingsViewController> general_;
  std::unique_ptr<MenuBarSettingsViewController> editor_;
  std::shared_ptr<MenuBarController> menuBar_;
};

// ---- The general page ----

TEST_F(SettingsWindowTest, TheGeneralPageShowsTheStoredValues) {
  struct Case {
    bool bits, bold, iconOnly, showIp, disable;
    double interval;
    std::int64_t alignment;
    int intervalSegment, alignmentSegment;
  };
  for (const Case& c :
       {Case{false, false, false, false, false, 1.0, 0, 1, 0}, Case{true, true, true, true, true, 2.0, 2, 0, 1},
        Case{false, true, false, true, false, 0.5, 1, 2, 2}}) {
    auto defaults = platform::UserDefaults::standard();
    defaults->set(Settings::bitMode.key, c.bits);
    defaults->set(Settings::boldFont.key, c.bold);
    defaults->set(Settings::iconOnly.key, c.iconOnly);
    defaults->set(Settings::disableProcesses.key, c.disable);
    defaults->set(Settings::interval.key, c.interval);
    defaults->set(Settings::textAlignment.key, c.alignment);
    Settings::resetCache();
    // The public address is read from the file even when a value was kept.
    Settings::showIp.set(!c.showIp);
    defaults->set(Settings::showIp.key, c.showIp);

    GeneralSettingsViewController& page = general();
    SCOPED_TRACE(testing::Message() << "interval " << c.interval << " alignment " << c.alignment);
    EXPECT_EQ(page.bitMode->isChecked(), c.bits);
    EXPECT_EQ(page.boldFont->isChecked(), c.bold);
    EXPECT_EQ(page.hideWidgets->isChecked(), c.iconOnly);
    EXPECT_EQ(page.showIp->isChecked(), c.showIp);
    EXPECT_EQ(page.processes->isChecked(), c.disable);
    EXPECT_EQ(page.interval->selectedSegment(), c.intervalSegment);
    EXPECT_EQ(page.alignment->selectedSegment(), c.alignmentSegment);
  }
}

TEST_F(SettingsWindowTest, EachControlWritesItsSettingThenPostsItsNotificationsInOrder) {
  struct Case {
    const char* control;
    std::function<void(GeneralSettingsViewController&)> act;
    std::function<std::string()> stored;
    std::string expected;
    std::vector<std::string> posted;
  };
  auto click = [](auto member) { return [member](GeneralSettingsViewController& page) { (page.*member)->click(); }; };
  auto segment = [](auto member, int index) {
    return [member, index](GeneralSettingsViewController& page) { (page.*member)->segment(index)->click(); };
  };
  auto yes = [](const Setting<bool>& s) { return [&s] { return std::string(s() ? "on" : "off"); }; };
  const std::vector<Case> cases = {
      {"bit mode",
       click(&GeneralSettingsViewController::bitMode),
       yes(Settings::bitMode),
       "on",
       {Names::refresh, Names::menuBarLayoutChange}},
      {"bold font", click(&GeneralSettingsViewController::boldFont), yes(Settings::boldFont), "on", {Names::refresh}},
      {"icon only",
       click(&GeneralSettingsViewController::hideWidgets),
       yes(Settings::iconOnly),
       "on",
       {Names::modeChanged}},
      {"public address", click(&GeneralSettingsViewController::showIp), yes(Settings::showIp), "on", {}},
      {"processes",
       click(&GeneralSettingsViewController::processes),
       yes(Settings::disableProcesses),
       "on",
       {Names::didChangeProcessSettings}},
      {"interval 0.5 s",
       segment(&GeneralSettingsViewController::interval, 2),
       [] { return std::to_string(Settings::interval()); },
       std::to_string(0.5),
       {Names::intervalChanged}},
      {"interval 2 s",
       segment(&GeneralSettingsViewController::interval, 0),
       [] { return std::to_string(Settings::interval()); },
       std::to_string(2.0),
       {Names::intervalChanged}},
      {"right alignment",
       segment(&GeneralSettingsViewController::alignment, 2),
       [] { return std::to_string(Settings::textAlignment()); },
       "1",
       {Names::refresh, Names::menuBarLayoutChange}},
      {"centred",
       segment(&GeneralSettingsViewController::alignment, 1),
       [] { return std::to_string(Settings::textAlignment()); },
       "2",
       {Names::refresh, Names::menuBarLayoutChange}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    GeneralSettingsViewController& page = general();
    NotificationLog log;
    c.act(page);
    EXPECT_EQ(c.stored(), c.expected);
    EXPECT_EQ(log.posted, c.posted);
  }
  // The file holds what was kept.
  Settings::resetCache();
  EXPECT_TRUE(Settings::bitMode());
  EXPECT_DOUBLE_EQ(Settings::interval(), 2.0);
  EXPECT_EQ(Settings::textAlignment(), 2);
}

TEST_F(SettingsWindowTest, TheControllerFollowsBitModeAndProcessSampling) {
  auto* processor = dynamic_cast<testing_support::FakeProcessorController*>(&controller_->processor());
  ASSERT_NE(processor, nullptr);
  GeneralSettingsViewController& page = general();
  page.bitMode->click();
  EXPECT_TRUE(controller_->network().useBits());
  processor->setCollectProcessInformation(true);
  page.processes->click();
  EXPECT_FALSE(processor->collectProcessInformation());
  page.processes->click();
  EXPECT_TRUE(processor->collectProcessInformation());

  // Without a controller every setting is still written and posted.
  GeneralSettingsViewController alone;
  alone.viewWillAppear();
  NotificationLog log;
  alone.bitMode->click();
  EXPECT_FALSE(Settings::bitMode());
  EXPECT_EQ(log.posted, (std::vector<std::string>{Names::refresh, Names::menuBarLayoutChange}));
}

TEST_F(SettingsWindowTest, TheRefreshTimerTakesTheNewIntervalAtOnce) {
  AppDelegate& delegate = app();
  delegate.applicationDidFinishLaunching();
  GeneralSettingsViewController page;
  page.setController(delegate.controller());
  page.viewWillAppear();
  page.interval->segment(2)->click();
  EXPECT_EQ(delegate.controller()->container().interval(), 0.5);
  page.interval->segment(0)->click();
  EXPECT_EQ(delegate.controller()->container().interval(), 2.0);
  delegate.applicationWillTerminate();
}

TEST_F(SettingsWindowTest, ACheckBoxWritesItsOwnStateNotTheOppositeOfAKeptValue) {
  GeneralSettingsViewController& page = general();
  ASSERT_FALSE(page.boldFont->isChecked());
  // Changed elsewhere after the page loaded: the box still shows off.
  Settings::boldFont.set(true);
  page.boldFont->click();
  EXPECT_TRUE(page.boldFont->isChecked());
  EXPECT_TRUE(Settings::boldFont());
  // A mixed state counts as off.
  page.boldFont->setTristate(true);
  page.boldFont->setCheckState(Qt::PartiallyChecked);
  page.useBoldFontChanged();
  EXPECT_FALSE(Settings::boldFont());
}

TEST_F(SettingsWindowTest, SegmentsMapToStoredValuesAndBack) {
  EXPECT_EQ(GeneralSettingsViewController::intervalOfSegment(-1), 1.0);
  EXPECT_EQ(GeneralSettingsViewController::intervalOfSegment(7), 1.0);
  EXPECT_EQ(GeneralSettingsViewController::alignmentOfSegment(-1), 0);
  EXPECT_EQ(GeneralSettingsViewController::alignmentSegment(5), -1);
  // No segment selected writes 1 s.
  GeneralSettingsViewController& page = general();
  page.interval->setSelectedSegment(-1);
  EXPECT_EQ(page.interval->selectedSegment(), -1);
  Settings::interval.set(0.5);
  page.refreshIntervalChanged();
  EXPECT_DOUBLE_EQ(Settings::interval(), 1.0);
}

// ---- The window and its toolbar ----

TEST_F(SettingsWindowTest, TheToolbarShowsAFreshPageForEveryChoiceAndIgnoresMissingPages) {
  auto window = std::make_shared<SettingsWindow>();
  auto row = std::make_shared<MenuBarController>("1,N_S_UL,N_S_DL;4");
  window->setMenuBar(row);
  window->open(controller_);
  ASSERT_NE(window->windowController(), nullptr);
  SettingsViewController& settings = *window->windowController()->settingsViewController();
  EXPECT_FALSE(window->windowController()->window()->styleMask() & platform::Window::Resizable);
  EXPECT_EQ(settings.selectableIdentifiers(), (std::vector<std::string>{"general", "menuBar", "helper"}));
  EXPECT_EQ(settings.selectedIdentifier(), "general");

  auto* first = dynamic_cast<GeneralSettingsViewController*>(settings.currentViewController().get());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->controller(), controller_);
  settings.selected("general");
  EXPECT_NE(settings.currentViewController().get(), first) << "the general page was not made anew";

  settings.toolbar()->actions()[1]->trigger();
  auto* editor = dynamic_cast<MenuBarSettingsViewController*>(settings.currentViewController().get());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->menuBar(), row);
  EXPECT_TRUE(editor->isObserving());
  EXPECT_EQ(editor->collectionView->numberOfItems(), 2u);

  // No helper page registered here (the main window registers the
  // program's own): the editor stays. Nor for an unknown item.
  platform::Storyboard::clear();
  SettingsScenes::registerScenes();
  ASSERT_FALSE(platform::Storyboard::hasStoryboard(SettingsScenes::helper));
  settings.selected("helper");
  EXPECT_EQ(settings.currentViewController().get(), editor);
  settings.selected("advanced");
  EXPECT_EQ(settings.currentViewController().get(), editor);

  // A page registered under the helper's name is shown, with no controller.
  platform::Storyboard::registerSingleScene<HelperPageProbe>(SettingsScenes::helper);
  settings.selected("helper");
  auto* helper = dynamic_cast<HelperPageProbe*>(settings.currentViewController().get());
  ASSERT_NE(helper, nullptr);
  EXPECT_FALSE(helper->handed);
  EXPECT_EQ(controller_->observerCount(), 0u) << "the layout editor still observes after it was replaced";

  // Opening again brings the same window forward; after a close a new one comes.
  SettingsWindowController* shown = window->windowController();
  window->open(controller_);
  EXPECT_EQ(window->windowController(), shown);
  shown->window()->close();
  EXPECT_EQ(window->windowController(), nullptr);
  time_.loop().runPending();
  window->open(controller_);
  ASSERT_NE(window->windowController(), nullptr);
  EXPECT_EQ(window->windowController()->settingsViewController()->selectedIdentifier(), "general");
  window->windowController()->window()->close();
  time_.loop().runPending();
}

TEST_F(SettingsWindowTest, TheMainWindowsSettingsButtonOpensTheWindowWithItsController) {
  auto settings = std::make_shared<SettingsWindow>();
  MainWindow main(settings);
  main.open(controller_);
  main.windowController()->splitViewController()->sideBar().preferencesClicked();
  ASSERT_NE(settings->windowController(), nullptr);
  EXPECT_EQ(settings->windowController()->settingsViewController()->controller(), controller_);
  settings->windowController()->window()->close();
  main.windowController()->window()->close();
  time_.loop().runPending();
}

// ---- The layout editor ----

TEST_F(SettingsWindowTest, ThePaletteListsTheSevenKindsAndThePreviewCopiesTheRow) {
  MenuBarSettingsViewController& page = editor("1,N_S_UL,N_S_DL;4;0,CONNECTIONS");
  std::vector<std::string> kinds;
  for (const Widget& entry : page.widgets) kinds.push_back(entry.id);
  EXPECT_EQ(kinds, (std::vector<std::string>{"0", "1", "6", "2", "3", "4", "5"}));
  EXPECT_EQ(page.tableView->count(), 7);
  EXPECT_EQ(previewLayout(), menuBar_->serialize());
  for (std::size_t i = 0; i < menuBar_->views().size(); ++i) {
    EXPECT_EQ(page.collectionView->item(i)->frame().width(), menuBar_->views()[i]->frame().width());
    // Copies, never the status item's own views.
    EXPECT_NE(page.collectionView->item(i)->contentView()->subviews().front(), menuBar_->views()[i]);
  }
}

// A preview drag as the pointer passes places: (dragged item, places proposed
// while moving) -> the order of both the preview and the stored string.
TEST_F(SettingsWindowTest, DraggingInThePreviewMovesTheEntryTheSameWayInTheStoredString) {
  const std::string row = "0,N_S_UL;4;5;2,N_S_DL";  // call them A B C D
  struct Case {
    const char* name;
    std::size_t from;
    std::vector<std::size_t> proposals;
    std::string expected;
    std::size_t posts;
  };
  const std::vector<Case> cases = {
      {"over its neighbour", 0, {1}, "4;0,N_S_UL;5;2,N_S_DL", 1},
      {"back over it", 1, {0}, "4;0,N_S_UL;5;2,N_S_DL", 1},
      {"step by step to the end", 0, {1, 2, 3}, "4;5;2,N_S_DL;0,N_S_UL", 3},
      {"skipping two items", 0, {3}, "4;5;2,N_S_DL;0,N_S_UL", 3},
      {"behind the last item", 1, {4}, "0,N_S_UL;5;2,N_S_DL;4", 2},
      {"jumping backwards", 3, {0}, "2,N_S_DL;0,N_S_UL;4;5", 3},
      {"there and back", 1, {3, 1}, row, 4},
      {"staying in place", 2, {2, 2}, row, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings::menuBarString.set(row);
    MenuBarSettingsViewController& page = editor(row);
    NotificationLog log;
    page.draggingSessionWillBegin(c.from);
    for (std::size_t p : c.proposals) EXPECT_EQ(page.validateDrop(p), DragOperation::move);
    EXPECT_FALSE(page.acceptDrop(c.proposals.back()));
    page.draggingSessionEnded({false, {-500, -500}});
    EXPECT_EQ(Settings::menuBarString(), c.expected);
    EXPECT_EQ(previewLayout(), c.expected);
    EXPECT_EQ(log.posted.size(), c.posts);
    for (const std::string& name : log.posted) EXPECT_EQ(name, Names::menuBarLayoutChange);
  }
}

TEST_F(SettingsWindowTest, ADragEndingOutsideThePreviewRemovesTheWidgetAndOneInsideKeepsIt) {
  MenuBarSettingsViewController& page = editor("0,N_S_UL;4;2,N_S_DL");
  page.collectionView->setFrame(platform::Rect::make(0, 0, 500, 100));
  const platform::Rect onScreen = page.collectionView->screenRect();
  // The drag's outcome decides, wherever the pointer is said to be.
  page.draggingSessionWillBegin(1);
  page.draggingSessionEnded({true, {onScreen.maxX() + 40, onScreen.midY()}});
  EXPECT_EQ(menuBar_->serialize(), "0,N_S_UL;4;2,N_S_DL");
  EXPECT_FALSE(page.removalEffect);
  NotificationLog log;
  page.draggingSessionWillBegin(1);
  page.draggingSessionEnded({false, {onScreen.midX(), onScreen.midY()}});
  EXPECT_EQ(Settings::menuBarString(), "0,N_S_UL;2,N_S_DL");
  EXPECT_EQ(previewLayout(), "0,N_S_UL;2,N_S_DL");
  EXPECT_EQ(log.posted, std::vector<std::string>{Names::menuBarLayoutChange});
  EXPECT_TRUE(page.draggedIndexPaths.empty());
  // The puff plays centred on the point, lets the pointer through and goes by itself.
  ASSERT_TRUE(page.removalEffect);
  EXPECT_TRUE(page.removalEffect->isVisible());
  EXPECT_EQ(page.removalEffect->geometry(),
            QRect(int(std::lround(onScreen.midX() - 12)), int(std::lround(onScreen.midY() - 12)), 24, 24));
  EXPECT_TRUE(page.removalEffect->testAttribute(Qt::WA_TransparentForMouseEvents));
  time_.advance(RemovalEffect::duration);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(page.removalEffect.isNull());

  // A row of one widget cannot be dragged, so the last widget stays.
  MenuBarSettingsViewController& single = editor("1,N_S_UL,N_S_DL");
  EXPECT_FALSE(single.canDragItem(0));
  EXPECT_TRUE(editor("1,N_S_UL,N_S_DL;4").canDragItem(0));
}

// Where a preview drag ended: (drop action, drop taken by the preview,
// pointer last over the preview) -> over the preview.
TEST_F(SettingsWindowTest, ADragEndsOverThePreviewByItsOutcomeNotByThePointersPlace) {
  struct Case {
    Qt::DropAction action;
    bool taken;
    bool over;
    bool overPreview;
  } cases[] = {
      {Qt::MoveAction, true, true, true},       // dropped in the preview
      {Qt::IgnoreAction, false, true, true},    // given up (Escape) or refused over it
      {Qt::IgnoreAction, false, false, false},  // released where nothing takes it
      {Qt::CopyAction, false, false, false},    // another program took it
      {Qt::MoveAction, false, false, false},    // another window took it
      {Qt::MoveAction, false, true, false},     // taken elsewhere after passing over the preview
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CollectionView::endedOverPreview(c.action, c.taken, c.over), c.overPreview)
        << int(c.action) << c.taken << c.over;
  }
}

TEST_F(SettingsWindowTest, TheRemovalPuffGrowsAndFadesAwayOnThePlatformClock) {
  auto alphaAt = [](const QImage& picture, double x, double y) {
    return qAlpha(picture.pixel(int(x * picture.devicePixelRatio()), int(y * picture.devicePixelRatio())));
  };
  const double middle = RemovalEffect::side / 2;
  QPointer<RemovalEffect> effect = RemovalEffect::show({300, 200});
  const QImage start = effect->view().renderToImage(2);
  time_.advance(RemovalEffect::duration / 2);
  const QImage half = effect->view().renderToImage(2);
  time_.advance(RemovalEffect::duration / 2 - 0.01);
  const QImage nearlyGone = effect->view().renderToImage(2);
  EXPECT_EQ(start.size(), QSize(48, 48));
  EXPECT_GT(alphaAt(start, middle, middle), 200);
  EXPECT_EQ(alphaAt(start, 1, 1), 0);  // the corners stay clear
  EXPECT_GT(alphaAt(half, middle, middle), 0);
  EXPECT_LT(alphaAt(half, middle, middle), alphaAt(start, middle, middle));
  // The puffs drift outward: 9 points above the centre is smoke only later.
  EXPECT_GT(alphaAt(half, middle, middle - 9), alphaAt(start, middle, middle - 9));
  EXPECT_LT(alphaAt(nearlyGone, middle, middle), 10);
  // Still shown until the animation has ended; then the window goes.
  EXPECT_TRUE(effect->isVisible());
  time_.advance(0.01);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(effect.isNull());
}

TEST_F(SettingsWindowTest, PaletteEntriesLandWhereTheyAreDropped) {
  struct Case {
    const char* name;
    std::set<std::size_t> rows;
    std::size_t dropIndex;
    std::string expected;
  };
  for (const Case& c :
       {Case{"before the first", {5}, 0, "4;0,N_S_UL;2,N_S_DL"}, Case{"between", {5}, 1, "0,N_S_UL;4;2,N_S_DL"},
        Case{"behind the last", {1}, 2, "0,N_S_UL;2,N_S_DL;1,N_S_UL,N_S_DL"},
        Case{"several rows in row order", {6, 0, 5}, 1, "0,N_S_UL;0,N_S_UL;4;5;2,N_S_DL"}}) {
    SCOPED_TRACE(c.name);
    MenuBarSettingsViewController& page = editor("0,N_S_UL;2,N_S_DL");
    NotificationLog log;
    page.paletteDragWillBegin(c.rows);
    EXPECT_EQ(page.validateDrop(c.dropIndex), DragOperation::copy);
    EXPECT_TRUE(page.acceptDrop(c.dropIndex));
    page.paletteDragEnded();
    EXPECT_EQ(Settings::menuBarString(), c.expected);
    EXPECT_EQ(previewLayout(), c.expected);
    EXPECT_EQ(log.posted, std::vector<std::string>{Names::menuBarLayoutChange});
  }
  // A drop on an item counts as a drop before it; behind the items at the end.
  MenuBarSettingsViewController& page = editor("0,N_S_UL;2,N_S_DL");
  page.collectionView->setFrame(platform::Rect::make(0, 0, 500, 100));
  page.collectionView->layout();
  const platform::Rect second = page.collectionView->item(1)->frame();
  EXPECT_EQ(page.collectionView->dropIndex({second.midX(), second.midY()}), 1u);
  EXPECT_EQ(page.collectionView->dropIndex({second.maxX() + 30, second.midY()}), 2u);

  // A drag from another program (it has no source here) is not taken, even
  // with the program's own type.
  QMimeData foreign;
  foreign.setData(QString::fromLatin1(CollectionView::dragType), "4");
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(page.collectionView.data(), &enter);
  EXPECT_FALSE(enter.isAccepted());
}

// ---- The editor sheets ----

TEST_F(SettingsWindowTest, TheSheetsOfferTheirMenusAndOnlyTextAndGraphWidgetsHaveOne) {
  MenuBarSettingsViewController& page = editor("0,N_S_UL;1,N_S_UL,N_S_DL;2,N_S_DL;3,N_TD_UL;4;5;6");
  struct Case {
    std::size_t index;
    const char* button;
    int choices;  // blank included
    int selected;
  };
  for (const Case& c : {Case{0, "identifierBox", 10, 1}, Case{1, "topButton", 12, 1}, Case{2, "identifierButton", 3, 2},
                        Case{3, "identifierButton", 3, -1}}) {
    SCOPED_TRACE(c.button);
    page.didClick(page.collectionView->item(c.index)->frame().origin);
    ASSERT_NE(page.sheet(), nullptr);
    auto* box = page.sheet()->view()->findChild<QComboBox*>(QString::fromLatin1(c.button));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), c.choices);
    EXPECT_EQ(box->currentIndex(), c.selected);
    page.sheet()->closeButton->click();
    time_.loop().runPending();
    EXPECT_EQ(page.sheet(), nullptr);
  }
  for (std::size_t index : {4u, 5u, 6u}) {
    page.didClick(page.collectionView->item(index)->frame().origin);
    EXPECT_EQ(page.sheet(), nullptr) << "a sheet for item " << index;
  }
}

TEST_F(SettingsWindowTest, AChoiceChangesTheLiveWidgetAndTheWidthIsTheNextStartsAfterClosing) {
  MenuBarSettingsViewController& page = editor("0,N_S_UL;4");
  page.didClick(page.collectionView->item(0)->frame().origin);
  auto* sheet = dynamic_cast<SingleLineViewController*>(page.sheet());
  ASSERT_NE(sheet, nullptr);
  NotificationLog log;
  sheet->identifierBox->activated(sheet->identifierBox->findData(QStringLiteral("N_TD_DL")));
  EXPECT_EQ(Settings::menuBarString(), "0,N_TD_DL;4");
  EXPECT_EQ(log.posted, std::vector<std::string>{Names::menuBarLayoutChange});
  // The blank choice changes nothing but is announced.
  sheet->identifierBox->activated(0);
  EXPECT_EQ(Settings::menuBarString(), "0,N_TD_DL;4");
  EXPECT_EQ(log.posted.size(), 2u);

  // A connection count is narrower at start; closing gives it that width.
  sheet->identifierBox->activated(sheet->identifierBox->findData(QStringLiteral("CONNECTIONS")));
  menuBar_->views()[0]->setFrameSize({120, menuBar_->views()[0]->frame().height()});
  sheet->closeButton->click();
  time_.loop().runPending();
  const double atStart = MenuBarController(Settings::menuBarString()).views()[0]->frame().width();
  EXPECT_EQ(menuBar_->views()[0]->frame().width(), atStart);
  EXPECT_EQ(atStart, 50);
  EXPECT_EQ(page.collectionView->item(0)->frame().width(), atStart);
}

TEST_F(SettingsWindowTest, ASheetWhoseWidgetLeftTheRowChangesNothing) {
  MenuBarSettingsViewController& page = editor("1,N_S_UL,N_S_DL;4");
  page.didClick(page.collectionView->item(0)->frame().origin);
  auto* sheet = dynamic_cast<DoubleLineViewController*>(page.sheet());
  ASSERT_NE(sheet, nullptr);
  sheet->topButton->activated(sheet->topButton->findData(QStringLiteral("N_G_DL")));
  EXPECT_EQ(Settings::menuBarString(), "1,N_G_DL,N_S_DL;4");
  // The widget goes while the sheet is open (the row changed elsewhere).
  menuBar_->removeWidget(0);
  EXPECT_EQ(sheet->doubleView, nullptr);
  NotificationLog log;
  sheet->bottomButton->activated(sheet->bottomButton->findData(QStringLiteral("N_TT_UL")));
  EXPECT_EQ(Settings::menuBarString(), "4");
  EXPECT_EQ(log.posted, std::vector<std::string>{Names::menuBarLayoutChange});
  sheet->closeButton->click();
  time_.loop().runPending();
  EXPECT_EQ(page.sheet(), nullptr);
}

}  // namespace
