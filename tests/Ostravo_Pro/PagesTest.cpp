// The overview, connections and traffic overview pages on a real controller
// with a scripted interface ("eth0") and scripted connections: what each
// shows, that counting never asks for names, that the rates read as the
// overlay's, and that the connections grid makes no widget per connection.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <memory>
#include <string>
#include <vector>

#include "Baselith/Foundation/DiskUtilities.h"
#include "Ostravo_Pro/Core/DisplayText.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/Windows/ConnectionsViewController.h"
#include "Ostravo_Pro/Windows/OverlayViewController.h"
#include "Ostravo_Pro/Windows/OverviewViewController.h"
#include "Ostravo_Pro/Windows/TrafficOverviewViewController.h"
#include "Sondex/Network/NetworkController.h"
#include "Vistel/Graphs/CurvedLinePlotter.h"
#include "platform/core/Resources.h"
#include "tests/Ostravo_Pro/AppFixture.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using Baselith::DiskUtilities;
using Sondex::NetworkConnection;
using Sondex::NetworkProtocol;

// Looks the text up in the bundle instead of spelling it out, so the expectations hold whichever
// language is loaded.
std::string localized(const char* key) { return platform::mainBundle().localizedString(key); }

// Either part may be absent: a row without a protocol counts as neither TCP nor UDP, and one
// without a foreign address is shown as an unknown destination.
NetworkConnection row(std::optional<NetworkProtocol> protocol, std::optional<std::string> foreign) {
  NetworkConnection c;
  c.networkProtocol = protocol;
  c.foreign = std::move(foreign);
  return c;
}

// Fixture for pages on a real controller. The application object and the controller are made in
// the constructor, in that order, so a test body can use controller_ and connections() from its
// first line.
class PagesTest : public testing_support::AppFixture {
 protected:
  PagesTest() {
    testing_support::qtApplication();
    controller();
  }
  testing_support::FakeConnectionsController& connections() {
    // The cast to a reference throws std::bad_cast if the controller was not built on the scripted
    // connections, so a wrong setup fails here and not in a later expectation.
    return dynamic_cast<testing_support::FakeConnectionsController&>(controller_->connections());
  }
};

TEST_F(PagesTest, TheOverviewShowsTheInterfaceRatesTrafficAndCountsWithoutNameLookups) {
  // Both name settings are on, so the zero resolving calls checked below come from the page's way
  // of counting and not from names being switched off.
  Ostravo::Settings::resolveHost.set(true);
  Ostravo::Settings::resolveProtocol.set(true);
  // Two TCP rows, one UDP row and one without a protocol: the page must show 2 and 1, with the
  // fourth row in neither count.
  connections().rows = {row(NetworkProtocol::tcp, "a"), row(NetworkProtocol::tcp, "b"), row(NetworkProtocol::udp, {}),
                        row(std::nullopt, "c")};
  // 500 bytes down and 50 up on 1 March 2024, an earlier day of the current month: they belong in
  // the month's sum but not in today's. The cache is written directly, so the controller has to be
  // told of the change.
  controller_->database().cache().set("eth0", 1, 3, 2024, 500, 50);
  controller_->trafficHistoryChanged();
  auto page = appear<Ostravo::OverviewViewController>();
  run(2, 4096, 2048);
  EXPECT_EQ(page->tcp->stringValue(), "2");
  EXPECT_EQ(page->udp->stringValue(), "1");
  EXPECT_EQ(connections().resolvingCalls, 0);
  EXPECT_EQ(page->adapterName->stringValue(), *controller_->adapter()->name());
  // The same rate text as the overlay and the row: bytes per second, once.
  const auto& store = controller_->store();
  EXPECT_EQ(page->download->stringValue(),
            Ostravo::DisplayText::rate(store.valueAs<std::uint64_t>(Sondex::Network::downloadSpeed)));
  EXPECT_EQ(page->download->stringValue(), Ostravo::DisplayText::rate(4096));
  Ostravo::Settings::interval.set(2.0);
  run(2, 4096, 2048);
  EXPECT_EQ(page->download->stringValue(), Ostravo::DisplayText::rate(4096)) << "not divided by the interval";
  // Both runs add up: 4 * (4096 + 2048) = 24576 bytes today. The month adds the 500 + 50 stored
  // for 1 March, which makes 25126.
  EXPECT_EQ(page->trafficToday->stringValue(), DiskUtilities::sizeString(4 * (4096 + 2048)));
  EXPECT_EQ(page->trafficMonth->stringValue(), DiskUtilities::sizeString(4 * (4096 + 2048) + 550));
  // The top of the scale is the peak of the higher curve, here the download.
  EXPECT_EQ(page->graph->maxValue(), 4096);
  // Tests call this by hand to take the page off the controller; the count of 0 shows that the
  // page was the only observer and left nothing behind.
  page->viewDidDisappear();
  EXPECT_EQ(controller_->observerCount(), 0u);
}

// Every refresh draws each curve of the overview once, in the range of
// that refresh.
TEST_F(PagesTest, TheOverviewDrawsEachCurveOncePerRefresh) {
  // Counts the calls and notes the range it is given, then draws as the base class does, so the
  // graph behaves as with its usual plotters.
  struct CountingPlotter final : Vistel::CurvedLinePlotter {
    using CurvedLinePlotter::CurvedLinePlotter;
    int draws = 0;
    double lastMax = 0;
    void draw(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset) override {
      ++draws;
      lastMax = maxValue;
      CurvedLinePlotter::draw(layer, minValue, maxValue, bottomOffset);
    }
  };
  auto page = appear<Ostravo::OverviewViewController>();
  // The page's own plotters are taken out, so the curves drawn below are just the two that count.
  page->graph->removeAllPlotters();
  const platform::Color colour = platform::Color::system("systemRedColor");
  auto up = std::make_shared<CountingPlotter>(std::vector<platform::Color>{colour, colour}, true);
  auto down = std::make_shared<CountingPlotter>(std::vector<platform::Color>{colour, colour}, true);
  page->graph->addPlotter(up);
  page->graph->addPlotter(down);
  run(1, 1000, 1000);
  // Appearing and the first tick may draw as well; starting again from 0 makes three ticks give
  // exactly 3.
  up->draws = down->draws = 0;
  run(3, 8192, 2048);
  EXPECT_EQ(up->draws, 3);
  EXPECT_EQ(down->draws, 3);
  // The last draw must have been given the same maximum that the graph reports now.
  EXPECT_EQ(down->lastMax, page->graph->maxValue());
  page->viewDidDisappear();
}

TEST_F(PagesTest, TheConnectionsPageShowsCardsCheckBoxesAndCleanNames) {
  Ostravo::Settings::resolveHost.set(true);
  Ostravo::Settings::resolveProtocol.set(false);
  std::vector<NetworkConnection> rows(10000, row(NetworkProtocol::udp, "203.0.113.9"));
  // The name carries an escape character and U+202E, which reverses the direction of text. Only
  // those two characters are dropped: the "[31m" after the escape is plain text and stays.
  rows[0] = row(NetworkProtocol::tcp, "evil\x1b[31m\u202Ename.example");
  rows[1] = row(NetworkProtocol::udp, std::nullopt);
  connections().rows = rows;
  auto page = appear<Ostravo::ConnectionsViewController>();
  EXPECT_TRUE(page->resolveHost->isChecked());
  EXPECT_FALSE(page->resolveProtocol->isChecked());
  EXPECT_EQ(page->totalConnections->text(), "10000");  // no grouping separators
  EXPECT_EQ(page->maxConnections->text(), "10000");
  // The model is asked directly, because painted cards leave no labels to read the texts from.
  const auto& model = page->model();
  EXPECT_EQ(model.rowCount(), 10000);
  EXPECT_EQ(model.data(model.index(0), Ostravo::ConnectionListModel::foreignRole).toString().toStdString(),
            "evil[31mname.example");
  EXPECT_EQ(model.data(model.index(0), Ostravo::ConnectionListModel::headerRole).toString().toStdString(),
            localized("TCP_CONNECTION"));
  EXPECT_EQ(model.data(model.index(1), Ostravo::ConnectionListModel::foreignRole).toString().toStdString(),
            localized("UNKNOWN_DESTINATION"));
  // The cards are painted, not made: the grid's widgets do not grow with the rows.
  EXPECT_LT(page->collectionView->findChildren<QWidget*>().size(), 20);

  // click() acts as the user's click does and so also runs the handler that stores the setting;
  // the line below relies on that.
  page->resolveHost->click();  // the user switches host names off
  EXPECT_FALSE(Ostravo::Settings::resolveHost());
  page->viewDidDisappear();
  Ostravo::Settings::resolveHost.set(true);  // changed elsewhere meanwhile
  // Appearing again must read the settings anew: the box was left unchecked by the click, while
  // the setting has since been turned on.
  page->viewWillAppear();
  EXPECT_TRUE(page->resolveHost->isChecked());
  page->viewDidDisappear();
}

TEST_F(PagesTest, TheConnectionsMaximumIsKeptWhileThePageIsShown) {
  // Before the page: nobody asks, no tick reads the tables.
  run(3, 0, 0);
  EXPECT_EQ(connections().calls, 0);
  struct Step {
    std::size_t rows;
    const char* total;
    const char* max;
  } steps[] = {{5, "5", "5"}, {8, "8", "8"}, {2, "2", "8"}, {0, "0", "8"}};
  // Set before the page appears, so that its very first reading already finds five rows. The rows
  // added by resize are empty, which is enough where only their number matters.
  connections().rows.resize(steps[0].rows);
  auto page = appear<Ostravo::ConnectionsViewController>();
  // The maximum only rises: 5, then 8, and it stays 8 when the total falls to 2 and to 0.
  for (const Step& s : steps) {
    connections().rows.resize(s.rows);
    run(1, 0, 0);
    EXPECT_EQ(page->totalConnections->text().toStdString(), s.total) << s.rows;
    EXPECT_EQ(page->maxConnections->text().toStdString(), s.max) << s.rows;
  }
  page->viewDidDisappear();
  // Taken after the page has gone, so that any further reading of the tables during the next three
  // ticks would show.
  const int calls = connections().calls;
  run(3, 0, 0);
  EXPECT_EQ(connections().calls, calls);
}

TEST_F(PagesTest, TheTrafficOverviewShowsSixRowsWithCurvesOnTheFirstFour) {
  // 100 bytes down on 6 March and 200 on 2 February 2024: this month's download is 100 alone, the
  // all-time one 100 + 200 = 300.
  controller_->database().cache().set("eth0", 6, 3, 2024, 100, 10);
  controller_->database().cache().set("eth0", 2, 2, 2024, 200, 20);
  controller_->trafficHistoryChanged();
  auto page = appear<Ostravo::TrafficOverviewViewController>();
  ASSERT_EQ(page->statistics.size(), 6u);
  EXPECT_EQ(page->statistics[3].value, 100u);  // this month's download
  EXPECT_EQ(page->statistics[5].value, 300u);  // all-time download
  for (std::size_t r = 0; r < 6; ++r) {
    EXPECT_FALSE(page->rows[r].view->isHidden()) << r;
    EXPECT_EQ(page->rows[r].graphView != nullptr, r < 4) << r;
  }
  auto s = page->series("eth0");
  // The 100 bytes of 6 March stand in the last place but one. Days without an entry read as 0, and
  // the 200 of February lie outside the week.
  EXPECT_EQ(s.weekDownload, (std::vector<double>{0, 0, 0, 0, 0, 100, 0}));
  // Asserted and not merely expected, since the lines below index up to 11.
  ASSERT_EQ(s.yearDownload.size(), 12u);
  EXPECT_EQ(s.yearDownload[10], 200);  // February
  EXPECT_EQ(s.yearDownload[11], 100);  // March, this month, last
  page->viewDidDisappear();
}

}  // namespace
