// A test fixture: the other-applications window fetching from a given host,
// and a second window with the tour (three pages of one colour each), a tile
// view, a hover view and a scroll view that ignores the wheel, driven from
// outside with a real pointer (xdotool) under Xvfb. It is not part of the
// program. Addresses the window would open are printed, never opened.
//
// Arguments: <catalogue host, "http://127.0.0.1:PORT"> [locale, "de_DE"]
// Standard output, one line each:
//   at <name> <x> <y> <width> <height>   a place on the screen
//   ready                                 the windows are up
//   open <address>                        the window asked to open an address
//   tile <enter|exit|click>               the tile's delegate heard it
//   state ...                             in answer to "state" (see below)
//   shot <path>                           the screen was saved there
// Standard input, one command a line: "state", "cells" (prints "at cell-<i>"
// for every tile of the catalogue window), "shot <path>", "quit".

#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QSocketNotifier>
#include <cstdio>
#include <string>

#include "Vistel/Decor/DecorativeViews.h"
#include "Vistel/Lists/ListVariants.h"
#include "Vistel/Look/Resources.h"
#include "Vistel/Marketing/OtherApps.h"
#include "Vistel/Marketing/OtherAppsWindow.h"
#include "Vistel/Tiles/TileView.h"
#include "Vistel/Tour/Tour.h"
#include "platform/core/Locale.h"
#include "platform/qt/QtRunLoop.h"
#include "platform/qt/Workspace.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/HostingView.h"
#include "platform/ui/Window.h"
#include "tests/Vistel/FixtureProgram.h"

namespace {

using namespace Vistel;
using control_testing::say;
using control_testing::sayAt;
using platform::Rect;

class TileReports : public TileViewDelegate {
 public:
  void didClick(platform::View&) override { say("tile click"); }
  void didEnter(platform::View&) override { say("tile enter"); }
  void didExit(platform::View&) override { say("tile exit"); }
};

// A tour page filled with one colour.
class ColourPage : public platform::ViewController {
 public:
  explicit ColourPage(platform::Color colour) : colour_(colour) {}
  void loadView() override {
    auto* page = new platform::View(Rect::make(0, 0, 100, 100));
    page->setWantsLayer(true);
    page->layer()->setBackgroundColor(colour_);
    setView(page);
  }

 private:
  platform::Color colour_;
};

struct Fixture {
  platform::Window catalogueWindow{Rect::make(0, 0, 600, 560), platform::Window::Titled};
  platform::Window controlsWindow{Rect::make(0, 0, 500, 700), platform::Window::Titled};
  OtherAppsViewController* catalogue = nullptr;
  std::unique_ptr<TourViewController> tour;
  TileView* tile = nullptr;
  HoverView* hover = nullptr;
  DisabledScrollView* disabled = nullptr;
  platform::HostingView* disabledHost = nullptr;
  std::shared_ptr<TileReports> reports = std::make_shared<TileReports>();

  Fixture() {
    auto controller = Marketing::makeOtherAppsViewController();
    catalogue = controller.get();
    catalogueWindow.setTitle(bundle().localizedString("OTHER_APPS_TITLE"));
    catalogueWindow.setContentViewController(std::move(controller));

    auto* root = new platform::FlippedView(Rect::make(0, 0, 500, 700));
    root->setWantsLayer(true);
    root->layer()->setBackgroundColor(platform::Color::system("windowBackgroundColor"));
    controlsWindow.setContentView(root);
    auto pager = TourController::makeViewController();
    pager->setViewControllers({std::make_shared<ColourPage>(platform::Color::rgb255(220, 0, 0)),
                               std::make_shared<ColourPage>(platform::Color::rgb255(0, 180, 0)),
                               std::make_shared<ColourPage>(platform::Color::rgb255(0, 0, 220))});
    tour = std::move(pager);
    auto* tourView = tour->view();
    tourView->setFrame(Rect::make(10, 10, 480, 360));
    root->addSubview(tourView);

    tile = new TileView(Rect::make(20, 390, 200, 100));
    tile->setDelegate(reports);
    root->addSubview(tile);
    hover = new HoverView(Rect::make(260, 390, 200, 100));
    hover->setHoverColor(platform::Color::rgb255(250, 200, 0));
    root->addSubview(hover);
    platform::awakeViewTree(*tile);
    platform::awakeViewTree(*hover);

    disabled = new DisabledScrollView;
    auto* tall = new QWidget;
    tall->resize(400, 2000);
    disabled->setWidget(tall);
    disabledHost = new platform::HostingView(disabled, Rect::make(20, 520, 440, 150));
    root->addSubview(disabledHost);
  }

  void show() {
    catalogueWindow.move(0, 0);
    controlsWindow.move(620, 0);
    catalogueWindow.makeKeyAndOrderFront();
    controlsWindow.makeKeyAndOrderFront();
    tour->viewWillAppear();
    // Placed once the X server has mapped both windows.
    control_testing::whenShown({&catalogueWindow, &controlsWindow}, [this] {
      sayAt("tour-previous", *tour->previous());
      sayAt("tour-next", *tour->next());
      sayAt("tour-dots", *tour->dotsView());
      sayAt("tour-host", *tour->hostView());
      sayAt("tile", *tile);
      sayAt("hover", *hover);
      sayAt("disabled-scroll", *disabledHost);
      sayAt("catalogue", *catalogue->view());
      say("ready");
    });
  }

  void state() {
    const auto cells = catalogue->visibleCells();
    int icons = 0;
    for (auto* cell : cells) icons += cell->iconView()->image() ? 1 : 0;
    say("state apps " + std::to_string(cells.size()) + " icons " + std::to_string(icons) + " info " +
        std::to_string(catalogue->infoView()->isHiddenView() ? 0 : 1) + " grid " +
        std::to_string(catalogue->scrollView()->isHiddenView() ? 0 : 1));
    for (std::size_t i = 0; i < cells.size(); ++i) {
      say("state cell " + std::to_string(i) + " " + cells[i]->appTitle()->stringValue() + " | " +
          cells[i]->appSubtitle()->stringValue());
    }
    const int shownPage =
        tour->hostView()->subviews().empty()
            ? -1
            : int(std::find_if(tour->viewControllers().begin(), tour->viewControllers().end(),
                               [&](const auto& page) { return page->view() == tour->hostView()->subviews()[0]; }) -
                  tour->viewControllers().begin());
    say("state tour page " + std::to_string(shownPage) + " dot " + std::to_string(tour->dotsView()->selectedDot()));
    say("state tile hover " + std::to_string(tile->mouseOver()) + " hoverview " + std::to_string(hover->mouseOver()));
    say("state scroll " + std::to_string(disabled->verticalScrollBar()->value()) + " of " +
        std::to_string(disabled->verticalScrollBar()->maximum()));
    say("state window " + catalogueWindow.title());
    for (platform::View* part : catalogue->infoView()->subviews()) {
      if (auto* text = dynamic_cast<platform::TextField*>(part)) say("state info-text " + text->stringValue());
    }
    say("state end");
  }

  void cells() {
    const auto list = catalogue->visibleCells();
    for (std::size_t i = 0; i < list.size(); ++i) {
      sayAt("cell-" + std::to_string(i), *list[i]);
      sayAt("icon-" + std::to_string(i), *list[i]->iconView());
    }
    if (!catalogue->infoView()->isHiddenView()) sayAt("info", *catalogue->infoView());
    say("cells end");
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    say("usage: catalogue_gallery <host> [locale]");
    return 2;
  }
  if (argc > 2) platform::setCurrentLocale(argv[2]);
  platform::setApplicationAppearance(platform::AppearanceName::light);
  platform::installQtMainRunLoop();
  if (!Marketing::setCatalogueHost(argv[1])) return 2;
  // Record what would be opened; never start a browser.
  platform::Workspace::setLauncher([](const std::string&, const std::vector<std::string>& arguments) {
    say("open " + (arguments.empty() ? std::string() : arguments.back()));
    return true;
  });
  Fixture fixture;
  fixture.show();

  return control_testing::runCommands(app, [&](const std::string& line) {
    if (line == "state") {
      fixture.state();
    } else if (line == "cells") {
      fixture.cells();
    }
  });
}
